// Shared set-up of the fuzz targets: the work areas, once.
#pragma once
void fuzz_init_once();
