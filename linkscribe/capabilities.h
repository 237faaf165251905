// The daemon's privileges: a fixed set of network and memory-locking
// capabilities, nothing else, and an empty bounding set.
#pragma once

// Keeps only CAP_NET_BIND_SERVICE, CAP_NET_ADMIN, CAP_NET_RAW and
// CAP_IPC_LOCK (effective and permitted) and clears the bounding set. A
// process that may not change its capabilities keeps what it has and goes on.
void reduce_capabilities();
