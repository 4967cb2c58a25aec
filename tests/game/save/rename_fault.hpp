#pragma once
// Fault injection for the save-file suites: the next `count` renames of this test program
// fail with EACCES, as on a folder that refuses them. The rename itself is interposed in
// test_save_files_faults.cpp; every other rename passes through untouched.
namespace velmora::test {

void fail_next_renames(int count);

// Fails renames for as long as it lives.
struct FailingRenames {
    FailingRenames() { fail_next_renames(1 << 30); }
    ~FailingRenames() { fail_next_renames(0); }
    FailingRenames(const FailingRenames&) = delete;
    FailingRenames& operator=(const FailingRenames&) = delete;
};

}  // namespace velmora::test
