/*
 * Stores one enabled flag per command and signals only when a flag actually changes.
 */
#include "browser/commandstate.h"

void CommandState::setEnabled(Command command, bool enabled)
{
    bool &state = m_enabled[index(command)];
    // A repeated value emits nothing, so listeners see no redundant updates.
    if (state == enabled)
        return;
    state = enabled;
    emit enabledChanged(command, enabled);
}
