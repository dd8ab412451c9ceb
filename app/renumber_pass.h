// One pass over the menu text: every line copied, every I-group header renumbered, and every
// changed line recorded in the change list.
#pragma once

#include "header_renumberer.h"
#include "text_reader.h"
#include "text_writer.h"

namespace renumber {

enum class pass_result { complete, read_failed, renumbered_write_failed, changes_write_failed };

// Copies all of `menu` to `renumbered` with its headers renumbered, and appends a change record
// to `changes` for every line whose text changed. Stops at the first read or write failure.
pass_result renumber_pass(text_reader& menu, header_renumberer& renumberer, text_writer& renumbered,
                          text_writer& changes);

}  // namespace renumber
