#pragma once
// The start-up recovery hook: runs once before any page command.

namespace norvik {

// Reverts a boost left in the journal and re-creates a lost RAM disk.
// Every failure is swallowed; always succeeds.
void recover_at_startup();

}  // namespace norvik
