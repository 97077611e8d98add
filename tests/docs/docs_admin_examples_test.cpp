// The ```qnhost admin blocks of the pages in docs/: worksheet calls run as
// the data service's administrator, for whom alone the table commands
// write. Each block is run whole and what qnhost prints is compared with the
// page as for the ```qnhost blocks (docs_examples_test.cpp). A program of
// its own, since the add-in keeps the role of its first log-in for the life
// of the process.
#include <gtest/gtest.h>

#include "tests/docs/docs_blocks.h"

namespace {

TEST(DocsExamples, AdministratorCallsPrintWhatThePagesShow) {
    docs_test::DocsHost host({"--role", "admin"});
    ASSERT_TRUE(host.Loaded());
    docs_test::ExpectBlocksPrintAsShown("qnhost admin", host);
}

}  // namespace
