#pragma once
#include "low/fine.hpp"
#include "high/inner/deep.hpp"
