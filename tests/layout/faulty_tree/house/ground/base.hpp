#pragma once
#include "house/upper/room.hpp"
