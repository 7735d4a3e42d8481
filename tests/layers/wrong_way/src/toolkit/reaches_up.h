// A header of the lowest layer that reaches up: the check must fail on it.
#include "bank/bank.h"
