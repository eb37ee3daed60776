#pragma once
#include "fine.hpp"
#include <low/fine.hpp>
#include "../low/fine.hpp"
