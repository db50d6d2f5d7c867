// Found as <gmp.h> by the tests of the Windows build, where GMP itself is
// not available: the plain stand-in with the calls the tests make.
#pragma once

#include "naive_gmp.h"
