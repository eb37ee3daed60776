/*
 * Checks read_wire, which parses JSON text into typed records before any business rule is applied.
 * It is strict about types, number widths, missing required fields, repeated known keys and text
 * after the value, but it skips unknown keys. A record may come as an object or as an array with
 * its fields in a fixed order. Whether a value makes sense is left to the view decoders, so an odd
 * state or an empty time still reads.
 */
#include "pay/wire_reader.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qlm::pay {
namespace {

// T appears in no parameter, so the caller has to name it, as in reads<WireWallet>(body).
template <class T>
bool reads(std::string_view body) {
  return read_wire<T>(body).has_value();
}

// The closing brace is left off on purpose: a test appends more fields and then "}".
const std::string kPayment =
    R"({"payment_id":"p","state":"created","package_id":"d10","credits":10,"method":"pix",)"
    R"("amount_cents":1000,"fee_cents":0,"created_at":"t")";

TEST(WireReaderTest, WalletTypesAndRanges) {
  // This is 2^64 - 1, the largest value the field can hold. The list below has the number one
  // higher, which must be refused instead of wrapping to 0.
  auto w = read_wire<WireWallet>(R"({"balance_credits":18446744073709551615,"hold":true,"ledger_seq":1})");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->balance_credits, std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(w->updated_at);
  // An optional field given as null reads the same as one that is missing.
  auto nulled =
      read_wire<WireWallet>(R"({"balance_credits":1,"hold":false,"ledger_seq":1,"updated_at":null})");
  ASSERT_TRUE(nulled);
  EXPECT_FALSE(nulled->updated_at);
  // 100.0 and 1e2 are whole numbers in value but are written as floating point, so an integer
  // field refuses them. The last two literals have no comma between them and join into one body,
  // which shows that text after a line break still counts as trailing; the check after the loop
  // allows trailing whitespace.
  for (const char* bad : {
           R"({"balance_credits":1,"hold":"true","ledger_seq":1})",
           R"({"balance_credits":1,"hold":1,"ledger_seq":1})",
           R"({"balance_credits":-1,"hold":true,"ledger_seq":1})",
           R"({"balance_credits":100.0,"hold":true,"ledger_seq":1})",
           R"({"balance_credits":1e2,"hold":true,"ledger_seq":1})",
           R"({"balance_credits":"1","hold":true,"ledger_seq":1})",
           R"({"balance_credits":18446744073709551616,"hold":true,"ledger_seq":1})",
           R"({"balance_credits":null,"hold":true,"ledger_seq":1})",
           R"({"hold":true,"ledger_seq":1})",
           R"(null)",
           R"({"balance_credits":1,"hold":true,"ledger_seq":1} {})",
           R"({"balance_credits":1,"hold":true,"ledger_seq":1})"
           "\n,",
       })
    EXPECT_FALSE(reads<WireWallet>(bad)) << bad;
  EXPECT_TRUE(reads<WireWallet>("{\"balance_credits\":1,\"hold\":true,\"ledger_seq\":1}\r\n\t "));
}

TEST(WireReaderTest, LedgerEntriesSignedFieldsAndArrayForm) {
  // A balance of -1 reads here because the field is signed; the ledger decoder refuses it later.
  // seq is unsigned, so -1 already fails at this stage.
  EXPECT_TRUE(reads<WireLedgerEntry>(R"({"entry_id":"e","seq":1,"kind":"k","delta_credits":-5,)"
                                     R"("balance_after_credits":-1,"created_at":"t"})"));
  EXPECT_FALSE(reads<WireLedgerEntry>(R"({"entry_id":"e","seq":-1,"kind":"k","delta_credits":-5,)"
                                      R"("balance_after_credits":-1,"created_at":"t"})"));
  // The optional game id comes last in the array form and may be left off. Six or seven values are
  // therefore fine, while five lack a required one and eight are too many.
  auto arr = read_wire<WireLedgerEntry>(R"(["e",1,"k",-5,3,"t"])");
  ASSERT_TRUE(arr);
  EXPECT_EQ(arr->delta_credits, -5);
  EXPECT_FALSE(arr->game_id);
  EXPECT_TRUE(reads<WireLedgerEntry>(R"(["e",1,"k",-5,3,"t","g"])"));
  EXPECT_FALSE(reads<WireLedgerEntry>(R"(["e",1,"k",-5,3,"t","g","x"])"));
  EXPECT_FALSE(reads<WireLedgerEntry>(R"(["e",1,"k",-5,3])"));
}

TEST(WireReaderTest, PackagesInstallmentWidth) {
  const std::string base =
      R"({"package_id":"d5","credits":5,"method":"card","amount_cents":500,"fee_cents":0,)";
  // 2^32, one more than a 32-bit count can hold. It must fail instead of being cut down to 0.
  EXPECT_FALSE(reads<WirePackage>(base + R"("max_installments":4294967296})"));
  auto nulled = read_wire<WirePackage>(base + R"("max_installments":null})");
  ASSERT_TRUE(nulled);
  EXPECT_FALSE(nulled->max_installments);
  EXPECT_TRUE(reads<WirePackages>(
      R"({"items":[],"card_enabled":false,"monthly_cap_credits":1,"max_open_charges":1})"));
}

TEST(WireReaderTest, PaymentReferencesDuplicatesAndCase) {
  auto p = read_wire<WirePayment>(kPayment + R"(,"card":null})");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->card);
  EXPECT_FALSE(p->usdt);
  // A known key may not repeat, even with the same value, and not even when both values are null.
  EXPECT_FALSE(reads<WirePayment>(kPayment + R"(,"state":"created"})"));
  EXPECT_FALSE(reads<WirePayment>(kPayment + R"(,"card":null,"card":null})"));
  // An unknown key may repeat; it is skipped each time.
  EXPECT_TRUE(reads<WirePayment>(kPayment + R"(,"x":1,"x":2})"));
  // "State" is not a record key: skipped, and then `state` is missing.
  std::string renamed = kPayment;
  // The seven characters are the key with its quotes, so the value "created" is untouched.
  renamed.replace(renamed.find("\"state\""), 7, "\"State\"");
  EXPECT_FALSE(reads<WirePayment>(renamed + "}"));
  // A card reference that fails fails the payment.
  EXPECT_FALSE(reads<WirePayment>(kPayment + R"(,"card":{"card_mode":"mp_test"}})"));
  // The array form works inside an object too. Its null third value leaves the instalments empty,
  // and the fourth fills the challenge URL.
  auto card = read_wire<WirePayment>(kPayment + R"(,"card":["mp_test","credit",null,"https://x"]})");
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->card);
  EXPECT_EQ(card->card->challenge_url, "https://x");
  EXPECT_FALSE(card->card->installments);
}

TEST(WireReaderTest, DeepNestingUnderAnUnknownKeyIsSkipped) {
  const std::size_t depth = 50'000;
  std::string deep;
  // Arrays and objects alternate for 50000 levels. A reader that called itself once per level
  // could run out of stack here, so skipping has to work without deep recursion.
  for (std::size_t i = 0; i < depth; ++i) deep += i % 2 ? "{\"k\":" : "[";
  deep += "0";
  // Closes the levels from the innermost out. The test comes before the decrement, so the unsigned
  // index runs from 49999 to 0 without wrapping.
  for (std::size_t i = depth; i-- > 0;) deep += i % 2 ? "}" : "]";
  auto p = read_wire<WirePayment>(kPayment + R"(,"extra":)" + deep + "}");
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->state, "created");
  // Still checked for well-formedness.
  EXPECT_FALSE(reads<WirePayment>(kPayment + R"(,"extra":)" + deep.substr(0, deep.size() - 1) + "}"));
}

TEST(WireReaderTest, PagesOfRecords) {
  auto empty = read_wire<WirePage<WirePayment>>(R"({"items":[]})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->items.empty());
  EXPECT_FALSE(empty->next_cursor);
  // items is required, while the cursor may be missing.
  EXPECT_FALSE(reads<WirePage<WirePayment>>(R"({"next_cursor":"a"})"));
  // The first record is complete and the second has a number for its id; one bad record fails the
  // page.
  EXPECT_FALSE(reads<WirePage<WirePayment>>(R"({"items":[)" + kPayment + R"(},{"payment_id":1}]})"));
}

TEST(WireReaderTest, CardAndUsdtReferences) {
  EXPECT_FALSE(reads<WireCardRef>("{}"));
  EXPECT_FALSE(reads<WireCardRef>(R"({"card_mode":"m"})"));
  auto plain =
      read_wire<WireCardRef>(R"({"card_mode":"m","funding":"f","installments":null,"challenge_url":null})");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->installments);
  // A count of 0 is kept as a value, distinct from null or a missing key. The package decoder
  // depends on such a difference when it leaves out items with a count of 0.
  EXPECT_EQ(read_wire<WireCardRef>(R"({"card_mode":"m","funding":"f","installments":0})")->installments, 0u);
  // Besides wrong number types, the list covers a key in the wrong case, which leaves card_mode
  // missing, a repeated null, and arrays that are too short or too long.
  for (const char* bad :
       {R"({"card_mode":"m","funding":"f","installments":1.5})",
        R"({"card_mode":"m","funding":"f","installments":"3"})",
        R"({"card_mode":"m","funding":"f","installments":-1})",
        R"({"card_mode":"m","funding":"f","installments":4294967296})", R"({"Card_mode":"m","funding":"f"})",
        R"({"card_mode":"m","funding":"f","installments":null,"installments":null})", R"([])", R"(["m"])",
        R"(["m","f",1,"u","x"])"})
    EXPECT_FALSE(reads<WireCardRef>(bad)) << bad;
  EXPECT_TRUE(reads<WireCardRef>(R"({"card_mode":"m","funding":"f","x":{"y":[1,{}]}})"));
  EXPECT_TRUE(reads<WireCardRef>(R"(["m","f"])"));
  EXPECT_FALSE(reads<WireUsdtRef>(R"({"network":"tron","tx_hash":"h","from_address":"a","amount":25.0})"));
}

TEST(WireReaderTest, IntentOffersAndQuotes) {
  // All ten positions are required. The variants below each break one thing: a value missing, a
  // number sent as a string, null for the list, and list elements that are negative or fractional.
  const std::string intent = R"(["tron","USDT","c","r","f","1.000000",1,[],10,5])";
  EXPECT_TRUE(reads<UsdtIntent>(intent));
  EXPECT_FALSE(reads<UsdtIntent>(R"(["tron","USDT","c","r","f","1.000000",1,[],10])"));
  EXPECT_FALSE(reads<UsdtIntent>(R"(["tron","USDT","c","r","f","1.000000","1",[],10,5])"));
  EXPECT_FALSE(reads<UsdtIntent>(R"(["tron","USDT","c","r","f","1.000000",1,null,10,5])"));
  EXPECT_FALSE(reads<UsdtIntent>(R"(["tron","USDT","c","r","f","1.000000",1,[-1],10,5])"));
  EXPECT_FALSE(reads<UsdtIntent>(R"(["tron","USDT","c","r","f","1.000000",1,[1.5],10,5])"));
  // Records in a list may use the array form while the outer record is an object.
  auto offers =
      read_wire<WireOffers>(R"({"game_id":"g","currency":"c","table_version":1,"offers":[["o",1,2]]})");
  ASSERT_TRUE(offers);
  EXPECT_EQ(offers->offers.at(0).quantity, 2u);
  EXPECT_FALSE(reads<WireOffers>(R"({"game_id":"g","currency":"c","table_version":1,"offers":[null]})"));
  auto quote = read_wire<Quote>(R"(["q","g","o",7,10,"c",100,"t"])");
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->table_version, 7u);
  EXPECT_EQ(quote->credits, 10u);
  EXPECT_FALSE(reads<WireUsdtWallet>(R"({"address":"a","network":"n","linked_at":5})"));
  // An empty time passes because any string does at this level; decode_usdt_wallet is what refuses
  // it.
  EXPECT_TRUE(reads<WireUsdtWallet>(R"({"address":"a","network":"n","linked_at":""})"));
}

TEST(WireReaderTest, ConversionsTiersAndMemberships) {
  // Both braces are left off so that a test can add fields before closing the object.
  const std::string conv = R"("conversion_id":"c","game_id":"g","offer_id":"o","credits":0,"currency":"x",)"
                           R"("quantity":0,"state":"s","created_at":"t")";
  auto c = read_wire<WireConversion>("{" + conv + R"(,"delivered_at":null,"cancel_reason":null})");
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->delivered_at);
  EXPECT_FALSE(c->trade_hold_until);
  auto missing = read_wire<WireConversion>(
      R"({"conversion_id":"c","game_id":"g","credits":0,"currency":"x","quantity":0,"created_at":"t"})");
  ASSERT_FALSE(missing);
  // state is missing as well, but the message has to name offer_id.
  EXPECT_NE(missing.error().message.find("offer_id"), std::string::npos);
  // The first eight values are required and the optional ones follow in order. Ten values fill the
  // cancel reason and leave the hold time empty; seven are too few and twelve too many.
  EXPECT_TRUE(reads<WireConversion>(R"(["c","g","o",1,"x",1,"s","t"])"));
  auto ten = read_wire<WireConversion>(R"(["c","g","o",1,"x",1,"s","t","d","r"])");
  ASSERT_TRUE(ten);
  EXPECT_EQ(ten->cancel_reason, "r");
  EXPECT_FALSE(ten->trade_hold_until);
  EXPECT_FALSE(reads<WireConversion>(R"(["c","g","o",1,"x",1,"s"])"));
  EXPECT_FALSE(reads<WireConversion>(R"(["c","g","o",1,"x",1,"s","t","d","r","h","z"])"));

  auto tiers = read_wire<WireTiers>(R"({"game_id":"g","tiers":[]})");
  ASSERT_TRUE(tiers);
  // A missing activation_open counts as closed. The list below shows that null, 1 and "true" are
  // errors instead, so leniency covers absence alone.
  EXPECT_FALSE(tiers->activation_open);
  for (const char* bad :
       {R"({"game_id":"g","activation_open":null,"tiers":[]})",
        R"({"game_id":"g","activation_open":1,"tiers":[]})",
        R"({"game_id":"g","activation_open":"true","tiers":[]})", R"({"game_id":"g"})",
        R"({"game_id":"g","tiers":null})", R"(["g",true])",
        R"({"game_id":"g","tiers":[{"tier_id":"t","rank":1,"price_credits":1,"term_days":"30"}]})"})
    EXPECT_FALSE(reads<WireTiers>(bad)) << bad;
  auto arr = read_wire<WireTiers>(R"(["g",true,[["t",1,2,3]]])");
  ASSERT_TRUE(arr);
  // Arrays nest: the inner ["t",1,2,3] is one tier, and its fourth value is the term.
  EXPECT_EQ(arr->tiers.at(0).term_days, 3u);

  // game_id is left out here so that the last check can supply it as "Game_id", which is skipped
  // as unknown and leaves the required field missing.
  const std::string m =
      R"("membership_id":"m","tier_id":"t","rank":1,"price_credits":1,"state":"s","starts_at":"a","ends_at":"b")";
  EXPECT_TRUE(reads<WireMembership>("{" + m + R"(,"game_id":"g","x":{"y":{}}})"));
  EXPECT_FALSE(reads<WireMembership>("{" + m + R"(,"game_id":"g","state":"s"})"));
  EXPECT_FALSE(reads<WireMembership>("{" + m + R"(,"Game_id":"g"})"));
}

}  // namespace
}  // namespace qlm::pay
