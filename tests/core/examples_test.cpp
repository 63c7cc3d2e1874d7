// The example scenes run to their expected output.
#include <fstream>
#include <sstream>

#include "core_fixture.hpp"

namespace Loomwork::Core::Testing {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExamplesTest : public CoreTest, public ::testing::WithParamInterface<const char*> {};

// As `loomwork run examples/NAME/scene.json` runs it: 10 s of 0.02 s frames.
TEST_P(ExamplesTest, RunsToItsExpectedOutput) {
    const std::string folder = std::string(LOOMWORK_SOURCE_DIR) + "/examples/" + GetParam();
    rt->RegisterScene("Example", folder + "/scene.json");
    ASSERT_TRUE(rt->LoadScene("Example"));
    for (int i = 0; i < 500; ++i) rt->Tick(0.02f);
    EXPECT_EQ(capture->Text(), ReadText(folder + "/expected.txt"));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesTest, ::testing::Values("hello", "blocking"));

}  // namespace
}  // namespace Loomwork::Core::Testing
