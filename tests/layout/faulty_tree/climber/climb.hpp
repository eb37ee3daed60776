#pragma once
#include "high/up.hpp"
