// The project subsystem's contract: what callers may use.
//   core/element_record.h  the element table, record fields, conversions, brain
//                     parameters (core's, listed here for the project's callers)
//   project_file.h    project and collision files, working copies, scene settings
//   settings_files.h  curpaths.ini, kelpo.ini and the dispatcher's load and save
//   run_loop.h        scene initialisation, the test run and its result message
#pragma once
#include "core/element_record.h"
#include "project/project_file.h"
#include "project/run_loop.h"
#include "project/settings_files.h"
