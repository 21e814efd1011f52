#pragma once

// Moves the process (before it starts any thread) into a network namespace of its own with only
// loopback up. False when that is not allowed (not root).
bool EnterPrivateLoopback();
