/*
 * Keeps the quit routine in one static slot; the provider hands out a copy, which later installs
 * leave unchanged.
 */
#include "kit/actions/quit_routine.h"

namespace tsy::kit {

namespace {
QuitRoutine &installedRoutine()
{
    static QuitRoutine routine;
    return routine;
}
} // namespace

void setQuitRoutine(QuitRoutine routine) { installedRoutine() = std::move(routine); }

const cells::Provider<QuitRoutine> quitRoutineProvider{"quitRoutine", [](cells::Ref) { return installedRoutine(); }};

} // namespace tsy::kit
