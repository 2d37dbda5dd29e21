// The engine core's contract: what the other subsystems may use.
//   arena.h          the arena below 4 GiB and its fixed work areas
//   text_value.h     text values, the scratch pool, the text operations
//   files.h          numbered files, lines, listings, the engine's folders
//   math_tables.h    angles, sine and arc-tangent tables, isqrt, random
//   element_state.h  the 1024-byte element runtime record
//   element_record.h the element table's records: fields, unit conversions, brain parameters
//   resource_table.h the 4096-entry resource table
//   user_messages.h  message boxes and status notices through hooks
//   work_areas.h     start-up of the work areas
//   fatal.h          stopping the engine on a programming error
//   config_files.h   runmode.ini, quality.dat, dsplmode.dat, host.ini
//   host_input.h     message pump, typed keys, held keys, mouse, joysticks, ticks, clipboard, calendar
//   automation.h     tics, captures, tic limit and message log of automated runs
//   dispatcher.h     the run-mode table and the task slots the engine's main fills
//   startup.h        start-up order, window and display creation, engine_message
#pragma once
#include "core/arena.h"
#include "core/automation.h"
#include "core/config_files.h"
#include "core/dispatcher.h"
#include "core/element_record.h"
#include "core/element_state.h"
#include "core/fatal.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/math_tables.h"
#include "core/resource_table.h"
#include "core/startup.h"
#include "core/text_value.h"
#include "core/user_messages.h"
#include "core/work_areas.h"
