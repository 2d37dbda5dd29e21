// Helpers of the kit commands that live in files of their own: the kit
// folder, files written through a temporary name, and programs started in
// a folder of their choice.
// Depends on POSIX only.
#pragma once
#include <string>
#include <vector>

namespace kit_files {

// The folder of the kit program (ends in "/").
std::string kit_folder();
// The current folder (ends in "/").
std::string current_folder();
// p itself when absolute, else the current folder + p.
std::string absolute(const std::string& p);
bool is_file(const std::string& p);
bool is_folder(const std::string& p);
bool read_file(const std::string& path, std::string& out);
// Writes a file beside its final name and renames it into place.
bool write_file(const std::string& path, const std::string& bytes);
// Starts argv[0] (searched on the PATH when it holds no "/") in folder and
// waits. Returns the wait status, or -1 when it could not be started. With
// output set, the program's standard output is collected there.
int run_program(const std::string& folder, const std::vector<std::string>& argv, std::string* output = nullptr);
// True when a wait status says the program exited with status 0.
bool succeeded(int status);

}  // namespace kit_files
