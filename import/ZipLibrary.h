// libzip, opened at run time for the first .mxl score: linked to the program, it and the libraries
// it brings (libcrypto among them) took 2 ms of every start of nuv-cli, longer than a whole
// rendering. This file alone calls dlopen, so that a statically linked nuv-cli can leave it out.
#pragma once

// libzip's function of this name, or nullptr when the library or the function is missing. The
// library is opened once, at the first call.
void* ZipFunction(const char* name);
