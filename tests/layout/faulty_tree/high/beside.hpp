#pragma once
#include "inner/deep.hpp"
