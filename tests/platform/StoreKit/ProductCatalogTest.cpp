/*
 * Feeds JSON text to ProductCatalog::parse and checks both outcomes: a catalogue that keeps its
 * products in the order given and finds them by identifier, or a lang::Exception naming the
 * product at fault. The second argument of parse is the name that starts the message, so a refusal
 * can be compared as a whole. The last test reads the catalogue of the sample bundle under the
 * folder in TEST_SOURCE_DIR and looks up ten identifiers in it.
 */
#include "platform/StoreKit/ProductCatalog.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using storekit::PaymentAnswer;
using storekit::ProductCatalog;

TEST(ProductCatalogTest, ReadsTheProductsInOrderWithTheirAnswers) {
    // The entries differ in what they leave out: "a" has no answer and counts as PURCHASED, "b"
    // has no description and reads as empty text. Whole numbers, 0 among them, are accepted as
    // prices next to 0.99.
    const ProductCatalog catalog = ProductCatalog::parse(
        R"({"products": [
            {"id": "a", "title": "A", "description": "first", "price": 0.99, "locale": "en_US"},
            {"id": "b", "title": "B", "price": 2, "locale": "de_DE", "answer": "cancelled"},
            {"id": "c", "title": "C", "price": 0, "locale": "ja_JP", "answer": "failed", "error": 3}
        ]})",
        "catalogue");
    ASSERT_EQ(catalog.products().size(), 3u);
    const storekit::Product& a = catalog.products()[0];
    EXPECT_EQ(a.identifier, "a");
    EXPECT_EQ(a.localizedTitle, "A");
    EXPECT_EQ(a.localizedDescription, "first");
    EXPECT_DOUBLE_EQ(a.price, 0.99);
    EXPECT_EQ(a.priceLocale, "en_US");
    EXPECT_EQ(a.answer.kind, PaymentAnswer::PURCHASED);
    EXPECT_EQ(catalog.find("b")->localizedDescription, "");
    EXPECT_EQ(catalog.find("b")->answer.kind, PaymentAnswer::CANCELLED);
    EXPECT_EQ(catalog.find("c")->answer.kind, PaymentAnswer::FAILED);
    EXPECT_EQ(catalog.find("c")->answer.errorCode, 3);
    // An unknown identifier gives null instead of throwing, so callers have to test the result.
    EXPECT_EQ(catalog.find("d"), nullptr);
}

TEST(ProductCatalogTest, RefusesWhatIsNotACatalogueNamingTheFault) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text has a single fault, so the message does not depend on the order of the checks.
    // Products are counted from 0: of two products "a" the second is blamed, as product 1. An
    // empty identifier gets the same message as a repeated one, and the error code is checked even
    // where no answer is given.
    const Case kCases[] = {
        {"", "cat: not JSON"},
        {"[]", "cat: needs an object with the array \"products\""},
        {R"({"products": {}})", "cat: needs an object with the array \"products\""},
        {R"({"products": [1]})", "cat: product 0 is not an object"},
        {R"({"products": [{"title": "T", "price": 1, "locale": "en_US"}]})",
         "cat: product 0 needs the text \"id\""},
        {R"({"products": [{"id": "", "title": "T", "price": 1, "locale": "en_US"}]})",
         "cat: product 0 needs an identifier of its own"},
        {R"({"products": [{"id": "a", "title": "T", "price": 1, "locale": "x"},
                          {"id": "a", "title": "T", "price": 1, "locale": "x"}]})",
         "cat: product 1 needs an identifier of its own"},
        {R"({"products": [{"id": "a", "price": 1, "locale": "en_US"}]})",
         "cat: product 0 needs the text \"title\""},
        {R"({"products": [{"id": "a", "title": "T", "price": "1", "locale": "en_US"}]})",
         "cat: product 0 needs a price of 0 or more"},
        {R"({"products": [{"id": "a", "title": "T", "price": -1, "locale": "en_US"}]})",
         "cat: product 0 needs a price of 0 or more"},
        {R"({"products": [{"id": "a", "title": "T", "price": 1}]})",
         "cat: product 0 needs the text \"locale\""},
        {R"({"products": [{"id": "a", "title": "T", "price": 1, "locale": "x", "answer": "maybe"}]})",
         "cat: product 0 has the unknown answer \"maybe\""},
        {R"({"products": [{"id": "a", "title": "T", "price": 1, "locale": "x", "error": 5}]})",
         "cat: product 0 needs an \"error\" code from 0 to 4"},
        {R"({"products": [{"id": "a", "title": "T", "price": 1, "locale": "x", "error": 1.5}]})",
         "cat: product 0 needs an \"error\" code from 0 to 4"},
    };
    for (const Case& c : kCases) {
        try {
            ProductCatalog::parse(c.text, "cat");
            // Reached only if parse did not throw. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const lang::Exception& e) {
            EXPECT_EQ(e.getMessage().format(), c.message) << c.text;
        }
    }
}

TEST(ProductCatalogTest, TheSampleBundleSellsEachOfTheGamesTenProducts) {
    // Has to stop here when the variable is unset, because building a std::string from a null
    // pointer is undefined.
    const char* source = std::getenv("TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // A file that cannot be opened leaves the text empty, which parse refuses as not JSON.
    std::ifstream in(std::string(source) + "/data/bundle/" + ProductCatalog::kFileName);
    std::stringstream text;
    text << in.rdbuf();
    const ProductCatalog catalog = ProductCatalog::parse(text.str(), "sample");
    ASSERT_EQ(catalog.products().size(), 10u);
    for (int i = 1; i <= 10; ++i) {
        // Pads to two digits: 1 gives cascade.product01 and 10 gives cascade.product10. As
        // identifiers cannot repeat, ten hits among ten products leave no room for another one.
        const std::string id =
            std::string("cascade.product") + (i < 10 ? "0" : "") + std::to_string(i);
        EXPECT_NE(catalog.find(id), nullptr) << id;
    }
}

} // namespace
