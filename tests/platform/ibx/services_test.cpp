// Service classes without a server: the option table, the bytes of attach and request blocks, service
// manager names per protocol, and the parsing of the service manager's binary answers.
#include <ibase.h>

#include <gtest/gtest.h>

#include "platform/ibx/IBServices.h"
#include "support/CaseName.h"

namespace {

// One row of the option table: a readable case name, the kind and spelling of the option, the bit
// it occupies in the option set, and the isc_spb flag that bit must turn into.
struct OptionCase {
    const char* name;
    TServiceOptionKind kind;
    const char* option;
    unsigned bit;      // also the bit of the alias files' option byte
    unsigned flag;     // isc_spb_* flag sent
};

// Within each kind the bits rise from 1u << 0 in table order, so Backup and Restore span 0x01 to
// 0x40 and Statistics 0x01 to 0x10. A row added out of that order breaks the 0x7F check below.
const OptionCase kOptionCases[] = {
    {"backup IgnoreChecksums", TServiceOptionKind::Backup, "IgnoreChecksums", 1u << 0, isc_spb_bkp_ignore_checksums},
    {"backup IgnoreLimbo", TServiceOptionKind::Backup, "IgnoreLimbo", 1u << 1, isc_spb_bkp_ignore_limbo},
    {"backup MetadataOnly", TServiceOptionKind::Backup, "MetadataOnly", 1u << 2, isc_spb_bkp_metadata_only},
    {"backup NoGarbageCollection", TServiceOptionKind::Backup, "NoGarbageCollection", 1u << 3, isc_spb_bkp_no_garbage_collect},
    {"backup OldMetadataDesc", TServiceOptionKind::Backup, "OldMetadataDesc", 1u << 4, isc_spb_bkp_old_descriptions},
    {"backup NonTransportable", TServiceOptionKind::Backup, "NonTransportable", 1u << 5, isc_spb_bkp_non_transportable},
    {"backup ConvertExtTables", TServiceOptionKind::Backup, "ConvertExtTables", 1u << 6, isc_spb_bkp_convert},
    {"restore DeactivateIndexes", TServiceOptionKind::Restore, "DeactivateIndexes", 1u << 0, isc_spb_res_deactivate_idx},
    {"restore NoShadow", TServiceOptionKind::Restore, "NoShadow", 1u << 1, isc_spb_res_no_shadow},
    {"restore NoValidityCheck", TServiceOptionKind::Restore, "NoValidityCheck", 1u << 2, isc_spb_res_no_validity},
    {"restore OneRelationAtATime", TServiceOptionKind::Restore, "OneRelationAtATime", 1u << 3, isc_spb_res_one_at_a_time},
    {"restore Replace", TServiceOptionKind::Restore, "Replace", 1u << 4, isc_spb_res_replace},
    {"restore CreateNewDB", TServiceOptionKind::Restore, "CreateNewDB", 1u << 5, isc_spb_res_create},
    {"restore UseAllSpace", TServiceOptionKind::Restore, "UseAllSpace", 1u << 6, isc_spb_res_use_all_space},
    {"statistics DataPages", TServiceOptionKind::Statistics, "DataPages", 1u << 0, isc_spb_sts_data_pages},
    {"statistics DbLog", TServiceOptionKind::Statistics, "DbLog", 1u << 1, isc_spb_sts_db_log},
    {"statistics HeaderPages", TServiceOptionKind::Statistics, "HeaderPages", 1u << 2, isc_spb_sts_hdr_pages},
    {"statistics IndexPages", TServiceOptionKind::Statistics, "IndexPages", 1u << 3, isc_spb_sts_idx_pages},
    {"statistics SystemRelations", TServiceOptionKind::Statistics, "SystemRelations", 1u << 4, isc_spb_sts_sys_relations},
};

// gtest calls PrintTo to show a parameter, so failures and listings show the case name instead of
// the raw bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class OptionTable : public ::testing::TestWithParam<OptionCase> {};

// Each row is checked both ways. For "restore Replace", ServiceOptionBit(Restore, "Replace") and
// ServiceOptionBit(Restore, "replace") must both give 1u << 4 = 16, and
// ServiceOptionFlags(Restore, 16) must give isc_spb_res_replace.
TEST_P(OptionTable, NameBitAndFlag)
{
    const OptionCase& c = GetParam();
    EXPECT_EQ(ServiceOptionBit(c.kind, c.option), c.bit);
    EXPECT_EQ(ServiceOptionBit(c.kind, QString(c.option).toLower()), c.bit) << "names in any letter case";
    EXPECT_EQ(ServiceOptionFlags(c.kind, c.bit), c.flag);
}

// ValuesIn expands the 19 rows (7 backup, 7 restore, 5 statistics) into one test case each.
INSTANTIATE_TEST_SUITE_P(Options, OptionTable, ::testing::ValuesIn(kOptionCases), ksntest::CaseName());

TEST(OptionTable, SetsCombineAndUnknownNamesGiveNothing)
{
    // A set of bits maps to the OR of each bit's flag: MetadataOnly (4) together with
    // NonTransportable (32) is 36, which must become both isc_spb flags at once.
    EXPECT_EQ(ServiceOptionFlags(TServiceOptionKind::Backup, BackupOption::MetadataOnly | BackupOption::NonTransportable),
              unsigned(isc_spb_bkp_metadata_only | isc_spb_bkp_non_transportable));
    // Lookup is per kind. "Replace" exists only as a Restore option, so asking for it as a Backup
    // option gives 0, the same result as a name that does not exist.
    EXPECT_EQ(ServiceOptionBit(TServiceOptionKind::Backup, "Replace"), 0u) << "a restore option is no backup option";
    EXPECT_EQ(ServiceOptionFlags(TServiceOptionKind::Statistics, 0), 0u);
    // The alias byte holds exactly seven bits of each kind.
    unsigned backupBits = 0;
    // This walks the library's own table rather than kOptionCases, so a Backup entry missing from
    // it, or one placed outside bits 0 to 6, changes the OR away from 0x7F.
    for (const TServiceOptionInfo& o : ServiceOptionTable())
        if (o.Kind == TServiceOptionKind::Backup)
            backupBits |= o.Bit;
    EXPECT_EQ(backupBits, 0x7Fu);
}

// Each int is cut to one byte by char(v), so expected blocks can mix isc_* constants with literal
// length bytes.
QByteArray Bytes(std::initializer_list<int> b)
{
    QByteArray r;
    for (int v : b)
        r.append(char(v));
    return r;
}

TEST(ServiceBlocks, AttachBlockCarriesUserPasswordAndRoleAsUtf8)
{
    TIBCustomService s;
    // "=" belongs to the password (the value is everything after the first "="); "é" is two UTF-8 bytes.
    s.SetParams({"user_name=sysdba", "isc_spb_password=a=bé", "sql_role_name=RDB$ADMIN", "lc_ctype=UTF8"});
    // Each attach item is a tag, a single length byte, then the value bytes; "sysdba" gives 6.
    // Because the comparison is exact and no lc_ctype item is expected, lc_ctype must stay out of
    // the block.
    QByteArray want = Bytes({isc_spb_version, isc_spb_current_version, isc_spb_user_name, 6});
    want += "sysdba";
    // The length counts UTF-8 bytes, not characters: "a=b" is 3 bytes and "é" is 0xC3 0xA9, giving
    // 5 where the character count would be 4.
    want += Bytes({isc_spb_password, 5});
    want += "a=b\xc3\xa9";
    want += Bytes({isc_spb_sql_role_name, 9});
    want += "RDB$ADMIN";
    // Hex strings with spaces are compared so that a failure shows the differing bytes one by one.
    EXPECT_EQ(s.BuildSPB().toHex(' '), want.toHex(' '));
}

TEST(ServiceBlocks, BackupRequestWithTwoFilesAndASize)
{
    TIBBackupService b;
    b.DatabaseName = "/db/x.fdb";
    // A "=size" suffix gives a file's length in bytes. The second file has no suffix.
    b.BackupFile = {"/b/one.gbk=2048000", "/b/two.gbk"};
    b.Verbose = true;
    b.Options = BackupOption::MetadataOnly;
    // 2048000 = 0x001F4000, low byte first.
    const QByteArray want = Bytes({isc_action_svc_backup, isc_spb_dbname, 9, 0}) + "/db/x.fdb" + Bytes({isc_spb_bkp_file, 10, 0}) +
           "/b/one.gbk" + Bytes({isc_spb_bkp_length, 0x00, 0x40, 0x1F, 0x00}) + Bytes({isc_spb_bkp_file, 10, 0}) +
           "/b/two.gbk" + Bytes({isc_spb_verbose, isc_spb_options, isc_spb_bkp_metadata_only, 0, 0, 0});
    // A request block uses two-byte lengths written low byte first (9, 0) and four-byte numbers.
    // Verbose is a bare tag, and the options word follows isc_spb_options as the metadata-only
    // flag byte and three zero bytes.
    EXPECT_EQ(b.Request().toHex(' '), want.toHex(' '));

    // A lone file is also the last one, so its "=100" must not produce any isc_spb_bkp_length
    // item.
    b.BackupFile = {"/b/only.gbk=100"};
    EXPECT_FALSE(b.Request().contains(char(isc_spb_bkp_length))) << "the last file takes no length";
    // A backup needs at least one file, so an empty list must make Request throw.
    b.BackupFile = {};
    EXPECT_THROW(b.Request(), EIBError);
    // 5000000000 exceeds 4294967295. Cutting it to 32 bits would silently send 705032704, so
    // Request must throw instead.
    b.BackupFile = {"/b/big.gbk=5000000000", "/b/rest.gbk"};
    EXPECT_THROW(b.Request(), EIBError) << "a size beyond 32 bits is refused, not cut";
}

TEST(ServiceBlocks, RestoreRequestNamesFilesPageSizeAndOptions)
{
    TIBRestoreService r;
    r.BackupFile = {"/b/x.gbk"};
    // DatabaseName is set as a list here, unlike the single name of the backup service.
    r.DatabaseName = {"/db/new.fdb"};
    // 16384 is 0x4000, sent as 00 40 00 00.
    r.PageSize = 16384;
    r.Options = RestoreOption::Replace | RestoreOption::NoShadow;
    // The restore block names the backup file first and the database second, the reverse of the
    // backup request.
    const QByteArray want = Bytes({isc_action_svc_restore, isc_spb_bkp_file, 8, 0}) + "/b/x.gbk" +
                            Bytes({isc_spb_dbname, 11, 0}) + "/db/new.fdb" +
                            Bytes({isc_spb_res_page_size, 0x00, 0x40, 0, 0}) +
                            Bytes({isc_spb_options, 0x00, 0x12, 0, 0});
    EXPECT_EQ(r.Request().toHex(' '), want.toHex(' '));
}

TEST(ServiceNames, PerProtocol)
{
    TIBCustomService s;
    // For TCP the "host/port" text is kept whole and ":service_mgr" is appended to it.
    s.SetServerName("127.0.0.1/3051");
    s.SetProtocol(ptTCP);
    EXPECT_EQ(s.ServiceManagerName(), "127.0.0.1/3051:service_mgr");
    s.SetProtocol(ptLocal);
    EXPECT_EQ(s.ServiceManagerName(), "service_mgr");
    // SPX and named pipes must fail inside Attach with the platform message, and the service must
    // stay inactive afterwards.
    for (int protocol : {int(ptSPX), int(ptNamedPipe)}) {
        s.SetServerName("host");
        s.SetProtocol(protocol);
        try {
            s.Attach();
            // This is reached only if Attach returned without throwing.
            FAIL() << "attached through protocol " << protocol;
        } catch (const EIBError& e) {
            EXPECT_TRUE(e.Message().endsWith("is not supported on this platform")) << e.Message().toStdString();
        }
        EXPECT_FALSE(s.Active());
    }
}

TEST(ServiceAnswers, DatabaseInfoCountsAndNames)
{
    // The answer starts with the cluster tag. The counts are a tag plus four bytes low byte first
    // (3 and 2), each name is a tag plus a two-byte length, and the answer ends with
    // isc_info_flag_end and isc_info_end.
    const QByteArray answer = Bytes({isc_info_svc_svr_db_info, isc_spb_num_att, 3, 0, 0, 0, isc_spb_num_db, 2, 0, 0, 0,
                                     isc_spb_dbname, 5, 0}) +
                              "/a.fd" + Bytes({isc_spb_dbname, 4, 0}) + "/b.f" + Bytes({isc_info_flag_end, isc_info_end});
    const TDatabaseInfoSvc info = TIBServerProperties::ParseDatabaseInfo(answer);
    EXPECT_EQ(info.NoOfAttachments, 3);
    EXPECT_EQ(info.NoOfDatabases, 2);
    EXPECT_EQ(info.DbName, QStringList({"/a.fd", "/b.f"}));
    // The name claims 9 bytes but none follow, so parsing must throw rather than read past the end
    // of the answer.
    EXPECT_THROW(TIBServerProperties::ParseDatabaseInfo(Bytes({isc_info_svc_svr_db_info, isc_spb_dbname, 9, 0})), EIBError)
        << "a name longer than the answer";
}

TEST(ServiceAnswers, UserRecords)
{
    // Strings are a tag plus a two-byte length, and userid and admin are a tag plus four bytes. A
    // second username tag starts a new record. The zero-length last name is an empty field, not
    // the end of a record.
    const QByteArray data = Bytes({isc_spb_sec_username, 3, 0}) + "ANN" + Bytes({isc_spb_sec_firstname, 3, 0}) + "Ann" +
                            Bytes({isc_spb_sec_lastname, 0, 0, isc_spb_sec_userid, 7, 0, 0, 0, isc_spb_sec_admin, 0, 0, 0, 0}) +
                            Bytes({isc_spb_sec_username, 2, 0}) + "BO" + Bytes({isc_spb_sec_middlename, 1, 0}) + "X";
    const QList<TUserInfo> users = TIBSecurityService::ParseUsers(data);
    // ASSERT stops the test here, so the indexing below never runs on a short list.
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].UserName, "ANN");
    EXPECT_EQ(users[0].FirstName, "Ann");
    EXPECT_EQ(users[0].UserID, 7);
    EXPECT_EQ(users[1].UserName, "BO");
    EXPECT_EQ(users[1].MiddleName, "X");
}

TEST(ServiceBlocks, ModifyUserSendsOnlyWhatWasSet)
{
    TIBSecurityService s;
    s.SetUserName("ANN");
    s.SetFirstName("Ann");
    // Only the user name and first name were set, so only those two items may follow the action
    // byte. Fields never set send nothing.
    const QByteArray r = s.UserRequest(char(isc_action_svc_modify_user));
    EXPECT_EQ(r.toHex(' '), (Bytes({isc_action_svc_modify_user, isc_spb_sec_username, 3, 0}) + "ANN" +
                             Bytes({isc_spb_sec_firstname, 3, 0}) + "Ann").toHex(' '));
    // "twelve chars" is 12 characters long, past the cap being ruled out.
    s.SetPassword("twelve chars");
    EXPECT_TRUE(s.UserRequest(char(isc_action_svc_modify_user)).contains("twelve chars"))
        << "the whole password, no 8-character cap";
}

} // namespace
