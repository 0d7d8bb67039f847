/*
 * Checks that the editor opens at its fixed 512 by 528 size.
 */
#include "EditorFixture.h"

#include <thread>

using namespace zevra_test;

using EditorWindowTest = EditorFixture;

TEST_F (EditorWindowTest, OpensAtItsFixedSize)
{
    EXPECT_EQ (editor->getWidth(), 512);
    EXPECT_EQ (editor->getHeight(), 528);
}
