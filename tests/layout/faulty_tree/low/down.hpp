#pragma once
#include "high/up.hpp"
#include "low/fine.hpp"
