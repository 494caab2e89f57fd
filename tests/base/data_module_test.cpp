// The module registry behind CriarDMNovo and TkDataModule components.
#include "host/base/data_module.h"

#include <gtest/gtest.h>

#include "host/base/exception.h"
#include "host/base/string_list.h"

namespace {

// Checks creation of data modules by class name and checked casts between classes. The tests
// register factories that build a module whose Tag tells which factory ran, then create it through
// CriarDMNovo and read the Tag back. Registrations go by name in a registry shared by the tests,
// so each test takes its own names and its registrations are undone by scope or by hand.
class TTestModule : public TkDataModule {
 public:
  explicit TTestModule(int tag) : Tag(tag) {
    AddComponent("cdsDados", std::make_unique<TStringList>());
  }
  int Tag;
};

TEST(DataModuleTest, CreatesRegisteredClassesCaseIgnored) {
  livro::DMClassOverride reg("TkTestDMA", [] { return std::make_unique<TTestModule>(1); });
  auto module = CriarDMNovo("tktestdma", nullptr);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(dynamic_cast<TTestModule&>(*module).Tag, 1);
  EXPECT_NE(module->FindComponent("CDSDADOS"), nullptr);
  EXPECT_EQ(module->FindComponent("cdsOutro"), nullptr);
}

TEST(DataModuleTest, UnknownClassOrOwnerRaises) {
  EXPECT_THROW(CriarDMNovo("TkNaoRegistrado", nullptr), Exception);
  livro::DMClassOverride reg("TkTestDMB", [] { return std::make_unique<TTestModule>(2); });
  TStringList owner;
  // The class is registered at this point, so it is the non-null owner that raises.
  EXPECT_THROW(CriarDMNovo("TkTestDMB", &owner), Exception);
}

TEST(DataModuleTest, OverrideRestoresThePreviousRegistration) {
  RegisterDMClass("TkTestDMC", [] { return std::make_unique<TTestModule>(1); });
  {
    livro::DMClassOverride reg("TkTestDMC", [] { return std::make_unique<TTestModule>(2); });
    EXPECT_EQ(dynamic_cast<TTestModule&>(*CriarDMNovo("TkTestDMC", nullptr)).Tag, 2);
  }
  EXPECT_EQ(dynamic_cast<TTestModule&>(*CriarDMNovo("TkTestDMC", nullptr)).Tag, 1);
  EXPECT_TRUE(static_cast<bool>(UnregisterDMClass("TkTestDMC")));
  {
    // Nothing is registered under the name now, so the end of this scope has to remove it
    // altogether; the two checks after the scope depend on that.
    livro::DMClassOverride reg("TkTestDMC", [] { return std::make_unique<TTestModule>(3); });
    EXPECT_NO_THROW(CriarDMNovo("TkTestDMC", nullptr));
  }
  EXPECT_THROW(CriarDMNovo("TkTestDMC", nullptr), Exception);
  EXPECT_FALSE(static_cast<bool>(UnregisterDMClass("TkTestDMC")));
}

TEST(DataModuleTest, CastAsChecksTheClass) {
  TStringList list;
  TObject* obj = &list;
  EXPECT_EQ(&CastAs<TStringList>(obj), &list);
  EXPECT_THROW(CastAs<TkDataModule>(obj), EInvalidCast);
  // Null raises like a wrong class, because the reference returned could not stand for it.
  EXPECT_THROW(CastAs<TStringList>(nullptr), EInvalidCast);
}

}  // namespace
