#pragma once
#include "low/fine.hpp"
#include "high/up.hpp"
