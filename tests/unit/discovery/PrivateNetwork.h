#pragma once

// True when this test process runs in a network namespace of its own, made at start-up, with
// only loopback up: its sockets cannot reach the machine's networks or collide with other tests.
bool InOwnNetworkNamespace();
