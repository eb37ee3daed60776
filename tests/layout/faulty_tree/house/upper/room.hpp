#pragma once
#include "../ground/base.hpp"
#include "house/front.hpp"
