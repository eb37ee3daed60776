#pragma once
#include "ground/base.hpp"
