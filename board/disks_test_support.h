// The board's input and output disks: raw disks that hold one tar stream,
// so files cross between the host and the board without loop mounts.
#pragma once

#include <string>

namespace board {

// Writes the contents of `dir` as a tar stream (owned by root) to `disk`.
bool make_input_disk(const std::string& dir, const std::string& disk, std::string* error);
// Creates a zero-filled disk of `megabytes` for the board to write to.
bool make_output_disk(const std::string& disk, unsigned megabytes, std::string* error);
// Unpacks the tar stream the board wrote to `disk` into `dir`.
bool unpack_output_disk(const std::string& disk, const std::string& dir, std::string* error);

}  // namespace board
