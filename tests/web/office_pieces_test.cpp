// The office server's pieces on their own: the accounts file, sessions, the login throttle, the
// control-character check and the output folder's names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/app_error.h"
#include "app/web/output_folder.h"
#include "app/web/request_guard.h"
#include "app/web/sessions.h"
#include "app/web/user_accounts.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Takes one account through memory, disk and back: the saved file is checked for its mode and
// text, then loaded anew to show that the hash and permissions survive the round trip.
TEST(Accounts, FileKeepsOnlyHashesWithModeSixHundred) {
  const fs::path dir = livro_test::FreshTestFolder("livro-accounts");
  const std::string path = (dir / "contas").string();
  // With true, loading a path where nothing has been saved yet gives an empty set of accounts; the
  // later loads pass false because the file must exist by then.
  AccountFile file = AccountFile::Load(path, true);
  EXPECT_TRUE(file.Accounts().empty());
  file.Put({"maria", ParseRoles("numerar,importar"), HashPassword("uma senha longa")});
  file.Save(path);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // st_mode also holds the file type, so the mask keeps just the permission bits for the
  // comparison.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("uma senha longa"), std::string::npos);
  // A line reads name:roles:hash. The roles come back as numerar,importar although the account may
  // print too, since numerar already includes that right.
  EXPECT_NE(text.find("maria:numerar,importar:$argon2id$"), std::string::npos) << text;

  // Loaded from disk, so the checks below do not rest on what Put left in memory. The pointer from
  // Find belongs to this object, which must outlive it.
  const AccountFile again = AccountFile::Load(path, false);
  const Account* maria = again.Find("maria");
  ASSERT_NE(maria, nullptr);
  EXPECT_TRUE(VerifyPassword(maria->hash, "uma senha longa"));
  EXPECT_FALSE(VerifyPassword(maria->hash, "uma senha longA"));
  // Text that is no hash must give a plain false, not an exception.
  EXPECT_FALSE(VerifyPassword("não é um resumo", "uma senha longa"));
  EXPECT_EQ(maria->permissions, kMayPrint | kMayNumber | kMayImport);

  // A file others may read is refused.
  chmod(path.c_str(), 0640);
  // The group's read bit alone is enough for the refusal; the content has not changed since the
  // load that succeeded.
  EXPECT_THROW(AccountFile::Load(path, false), AppError);
  fs::remove_all(dir);
}

// Roles are checked in both directions, text to permissions and back. The way back gives the
// shortest form: numerar becomes print plus number, and is written as numerar, not as
// imprimir,numerar.
TEST(Accounts, RolesAndNames) {
  struct Case {
    const char* roles;
    unsigned permissions;
    const char* text;
  };
  const Case cases[] = {
      {"previa", 0U, "previa"},
      {"imprimir", kMayPrint, "imprimir"},
      {"numerar", kMayPrint | kMayNumber, "numerar"},
      {"importar", kMayImport, "importar"},
      {"imprimir, importar", kMayPrint | kMayImport, "imprimir,importar"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRoles(c.roles), c.permissions) << c.roles;
    EXPECT_EQ(RolesText(c.permissions), c.text) << c.roles;
  }
  // An account without permissions must say previa; an empty list is an error, not a silent zero.
  EXPECT_THROW(ParseRoles("administrador"), UsageError);
  EXPECT_THROW(ParseRoles(""), UsageError);
  EXPECT_EQ(CheckedAccountName("Maria.Silva"), "maria.silva");
  // The colon separates the fields of the accounts file, so a name holding one would break its
  // line. Spaces, slashes, accented letters and the empty name are refused too, while capitals are
  // turned into small letters.
  for (const char* bad : {"", "ma ria", "maria:x", "joão", "a/b"}) {
    EXPECT_THROW(CheckedAccountName(bad), UsageError) << bad;
  }
}

// The store is given the time at each call, so hours pass here without waiting.
TEST(Sessions, ExpireAndEndWithTheirAccount) {
  SessionStore store;
  const auto now = Clock::now();
  const std::string id = store.Open("maria", kMayPrint, now);
  // This lookup counts as a use: the idle time starts again at 30 minutes, which is why the idle
  // check below adds kSessionIdleTime to that moment and not to the opening.
  const auto found = store.Find(id, now + std::chrono::minutes(30));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->user, "maria");
  EXPECT_EQ(found->requestToken.size(), 64U);
  EXPECT_NE(found->requestToken, id);
  EXPECT_FALSE(store.Find(id + "0", now));
  EXPECT_FALSE(store.Find("", now));
  // Idle too long.
  EXPECT_FALSE(store.Find(id, now + std::chrono::minutes(30) + kSessionIdleTime));
  // Past its lifetime, even when used.
  const std::string busy = store.Open("joao", 0, now);
  // Each lookup renews the idle time, so the step of 50 minutes must stay below kSessionIdleTime.
  // The session then ends by its lifetime alone, at exactly kSessionLifetime.
  for (auto t = now; t < now + kSessionLifetime; t += std::chrono::minutes(50)) {
    ASSERT_TRUE(store.Find(busy, t));
  }
  EXPECT_FALSE(store.Find(busy, now + kSessionLifetime));
  const std::string other = store.Open("ana", 0, now);
  store.CloseUser("ana");
  EXPECT_FALSE(store.Find(other, now));
}

TEST(LoginThrottleTest, WaitsDoubleAfterAFewFailuresAndASuccessClears) {
  LoginThrottle throttle;
  const auto now = Clock::now();
  // Stops one failure short of kFreeFailures: those cost no wait. The next one brings 2 seconds,
  // the one after it 4.
  for (int i = 0; i < LoginThrottle::kFreeFailures - 1; ++i) {
    throttle.Failed("conta:maria", now);
    EXPECT_EQ(throttle.WaitSeconds("conta:maria", now), 0);
  }
  throttle.Failed("conta:maria", now);
  EXPECT_EQ(throttle.WaitSeconds("conta:maria", now), 2);
  throttle.Failed("conta:maria", now);
  EXPECT_EQ(throttle.WaitSeconds("conta:maria", now), 4);
  EXPECT_EQ(throttle.WaitSeconds("conta:maria", now + std::chrono::seconds(4)), 0);
  EXPECT_EQ(throttle.WaitSeconds("conta:joao", now), 0);
  // Doubling 4 seconds forty times more would give 2^42, beyond a 32-bit count; the wait has to
  // stop at its ceiling of 300 seconds instead of wrapping round.
  for (int i = 0; i < 40; ++i) throttle.Failed("conta:maria", now);
  EXPECT_EQ(throttle.WaitSeconds("conta:maria", now), 300);
  throttle.Succeeded("conta:maria");
  EXPECT_EQ(throttle.WaitSeconds("conta:maria", now), 0);
}

// The answer is the name of the top-level field even when the character sits in a list or a nested
// object, as with "deep".
TEST(RequestGuard, ControlCharactersAreFoundByField) {
  struct Case {
    nlohmann::json body;
    std::optional<std::string> field;
  };
  // The string with the zero byte needs its length of 11, or it would end at the zero and hold
  // nothing wrong. \xc2\x85 is the UTF-8 form of the control character U+0085, while the dash in
  // the last name contains the bytes 80 and 93 and must pass, so characters count here, not single
  // bytes.
  const Case cases[] = {
      {{{"from", "01/01/2020"}, {"to", "31/12/2020"}}, std::nullopt},
      {{{"from", std::string("01/01/2020\0", 11)}}, "from"},
      {{{"establishments", {"1:1", "1:2\t"}}}, "establishments"},
      {{{"name", "a\x7f"}}, "name"},
      {{{"name", "a\xc2\x85"}}, "name"},
      {{{"name", "São Leopoldo – MATRIZ"}}, std::nullopt},
      {{{"deep", {{"inner", {"\n"}}}}}, "deep"},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldWithControlCharacter(c.body), c.field) << c.body;
}

// A book is written to a staging folder and Settle moves it to its final place. The name
// livro-0001-0002.pdf leads to establishment 1:2, whose registration number from ids, reduced to
// digits, names the folder and the file.
TEST(OutputFolderTest, BooksGoByEstablishmentAndNeverOutsideTheFolder) {
  const fs::path dir = livro_test::FreshTestFolder("livro-outputs");
  OutputFolder outputs((dir / "livros").string());
  const nlohmann::json ids = {{"1:2", "12.345.678/0002-76"}};
  const OutputStaging staging =
      outputs.Stage("amostra.db", "01/01/2020", "31/12/2020", ids, ".pdf");
  std::ofstream(fs::path(staging.folder) / "livro-0001-0002.pdf") << "%PDF";
  std::ofstream(fs::path(staging.folder) / ".livro.pdf.tmp-abc") << "half";
  const std::vector<std::string> settled = outputs.Settle(staging);
  // The dotted temporary file is not among the settled books, and it goes away with the staging
  // folder.
  ASSERT_EQ(settled, std::vector<std::string>{
                         "1-2_12345678000276/livro_12345678000276_20200101_20201231.pdf"});
  EXPECT_FALSE(fs::exists(staging.folder));
  // A second book of the same period does not replace the first.
  const OutputStaging again = outputs.Stage("amostra.db", "01/01/2020", "31/12/2020", ids, ".pdf");
  std::ofstream(fs::path(again.folder) / "livro-0001-0002.pdf") << "%PDF";
  EXPECT_EQ(
      outputs.Settle(again),
      std::vector<std::string>{"1-2_12345678000276/livro_12345678000276_20200101_20201231-2.pdf"});
  EXPECT_EQ(outputs.List("amostra.db").size(), 2U);
  EXPECT_TRUE(outputs.Book("amostra.db", settled[0]));
  for (const char* path : {"../../etc/passwd", "1-2_12345678000276/../../x", "/etc/passwd",
                           "1-2_12345678000276/.livro", ".em-andamento/x", ""}) {
    EXPECT_FALSE(outputs.Book("amostra.db", path)) << path;
  }
  EXPECT_FALSE(outputs.Book("..", settled[0]));
  EXPECT_TRUE(outputs.List("../livros").empty());

  // A finished book a stopped server left in staging is put in place at the next start.
  const OutputStaging left = outputs.Stage("amostra.db", "01/02/2020", "29/02/2020", ids, ".pdf");
  std::ofstream(fs::path(left.folder) / "livro-0001-0002.pdf") << "%PDF";
  // Opening a second OutputFolder on the same path stands for the restart: nobody calls Settle for
  // the book left behind, yet the list grows from two to three.
  OutputFolder restarted((dir / "livros").string());
  EXPECT_EQ(restarted.List("amostra.db").size(), 3U);
  EXPECT_FALSE(fs::exists(left.folder));
  fs::remove_all(dir);
}

}  // namespace
