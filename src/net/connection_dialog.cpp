#include "net/connection_dialog.h"
bool connection_dialog() { return false; }
