// Mutated page and definition files are read or refused, never crash, and
// what is read never names a file outside the folder.

#include <gtest/gtest.h>

#include <random>

#include "mDialogs/cache/definition_file.h"
#include "mDialogs/cache/page_file.h"

namespace zolt {
namespace {

// Fuzzes the page-file and definition-file decoders from fixed seeds, so every run replays the
// same inputs. The page test encodes one valid 30-cell page, then each round makes one to six
// random overwrites, erasures or insertions, sometimes followed by a truncation. The decoder must
// either refuse with a damage kind other than None, or return cells whose names pass
// is_plain_file_name and whose positions fit their page. The definition test changes three
// characters a round, and the decoded page must stay between 1 and max_pages.
PageFile base_page()
{
    PageFile p;
    p.header.count = 20;
    p.picture = std::string(64, '\xAB');
    for (int k = 0; k < 30; ++k) {
        ThumbCell c;
        c.name = "pic" + std::to_string(k) + ".jpg";
        c.left = 20 + 116 * (k % 10);
        c.top = 30;
        c.right = c.left + 90;
        c.bottom = 120;
        c.total = 30;
        // Cells 0 to 19 fill a first page of 20 and cells 20 to 29 a second page of 10, so the
        // valid file already has position <= on_page.
        c.on_page = k < 20 ? 20 : 10;
        c.position = k < 20 ? k + 1 : k - 19;
        c.width = c.height = 90;
        p.cells.push_back(c);
    }
    return p;
}

TEST(CacheFuzz, MutatedPageFilesAreReadOrRefused)
{
    std::mt19937 rng(4172000);
    const std::string base = encode_page_file(base_page());
    const char interesting[] = {'\0', '\r', '\n', '/', '\\', '.', '-', '9', '\xff', '\x7f'};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = base;
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0: bytes[at] = char(rng()); break;
            case 1: bytes[at] = interesting[rng() % sizeof interesting]; break;
            case 2: bytes.erase(at, 1 + rng() % 8); break;
            default: bytes.insert(at, 1 + rng() % 4, interesting[rng() % sizeof interesting]); break;
            }
            // An erase can empty the string; keeping one byte stops the next rng() % bytes.size()
            // from dividing by zero.
            if (bytes.empty())
                bytes.push_back('x');
        }
        if (rng() % 8 == 0)
            bytes.resize(rng() % bytes.size());
        PageFile page;
        PageDecodeError error;
        if (!decode_page_file(bytes, page, error)) {
            EXPECT_NE(error.damage, PageDamage::None);
            continue;
        }
        for (const ThumbCell& c : page.cells) {
            ASSERT_TRUE(is_plain_file_name(c.name)) << c.name;
            ASSERT_GE(c.on_page, 1);
            ASSERT_LE(c.position, c.on_page);
        }
    }
}

TEST(CacheFuzz, MutatedDefinitionFilesKeepAPageInRange)
{
    std::mt19937 rng(105);
    const std::string base = encode_definition({105, 480, 3, 0, 0, "/copies/", ""});
    for (int round = 0; round < 5000; ++round) {
        std::string text = base;
        for (int e = 0; e < 3; ++e)
            text[rng() % text.size()] = char("0123456789-+\r\n x"[rng() % 17]);
        DefinitionValues v;
        decode_definition(text, v);
        ASSERT_GE(v.page, 1);
        ASSERT_LE(v.page, max_pages);
    }
}

}  // namespace
}  // namespace zolt
