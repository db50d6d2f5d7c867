// Found as <gmp.h> by the tests of the Windows build, where GMP itself is
// not available: the plain stand-in with the calls the tests make.
#pragma once

#include "naive_gmp.h"

// Tests whose operands run to millions of digits skip themselves here: the
// stand-in converts them by schoolbook arithmetic, an hour's work each.
#define FWCALC_PLAIN_ORACLE 1
