// The plain foot soldier: the common unit machine with no override. Kinds whose own behaviour
// has not been written yet spawn as this too.
#pragma once

#include "units/unit.h"

class Grunt : public Unit {};
