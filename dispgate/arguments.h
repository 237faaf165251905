// What the X server's arguments mean for this launcher.
#pragma once

// The command line is argv[0] plus exactly one argument that only asks the
// server for information ("-help", "-version", ...). A user who may not
// start the server may still run it this way, without root.
bool only_informational_argument(int argc, char* const argv[]);

// Arguments that could turn the server's root privileges against the system.
enum class ArgumentRisk {
    NONE,
    ALTERNATE_CONFIG,  // "-config" or "-xf86config": a configuration of the caller's choosing
    LONG_ARGUMENT,     // longer than 256 characters
};

ArgumentRisk argument_risk(const char* arg);
