// The engine supervisor and data folders as the shell uses them.
#pragma once

#include "engine_connection/data_folders.h"
#include "engine_connection/engine_supervisor.h"
