#pragma once
#include "low/fine.hpp"
