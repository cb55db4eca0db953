// lettergen/letterfile.cpp — reading and writing VEXLO.DAT (to be filled in).
#include "lettergen/letterfile.h"
