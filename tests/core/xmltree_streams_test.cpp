/*
 * Tests the TqelXMLNode tree and the StreamProcs binary format. Nodes keep a parent, first-child
 * and next-sibling links, and attributes; children are added in order and found by exact name, and
 * a descendant search lists outer matches first. On streams, strings are written as UTF-8 bytes
 * ended by byte 0, integers as four little-endian bytes, and string lists as a count followed by
 * that many strings. Each stream is a QBuffer over a local QByteArray, so the tests can check the
 * exact bytes written and read them back after seek(0).
 */
#include <QBuffer>
#include <gtest/gtest.h>

#include "core/StreamProcs.h"
#include "core/qelXMLTree.h"

// ---------------------------------------------------------------- node tree

TEST(NodeTree, BuildFindAndWalk)
{
    TqelXMLNode root("Table", "CUSTOMER");
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(root.NextSibling(), nullptr);
    EXPECT_EQ(root.FirstChild(), nullptr);
    EXPECT_EQ(root.TextFlag(), 0);

    // Each AddChild appends a new child after the last one and returns it. The test holds the
    // plain pointers and does not free them, which suggests root owns its children.
    TqelXMLNode* f1 = root.AddChild("Field", "ID");
    TqelXMLNode* f2 = root.AddChild("Field", "NAME");
    TqelXMLNode* src = root.AddChild("Source", "select 1");
    src->SetTextFlag(1);
    EXPECT_EQ(f1->Parent(), &root);
    EXPECT_EQ(root.FirstChild(), f1);
    EXPECT_EQ(f1->NextSibling(), f2);
    EXPECT_EQ(f2->NextSibling(), src);
    EXPECT_EQ(src->NextSibling(), nullptr);
    EXPECT_EQ(root.FindChild("Field"), f1);
    EXPECT_EQ(root.FindChild("field"), nullptr);   // exact names
    EXPECT_EQ(src->TextFlag(), 1);

    // The name "Dialect" is added twice. The checks below show that lookups return the first value
    // added, 3.
    root.AddAttribute("Dialect", 3);
    root.AddAttribute("Dialect", 1);
    EXPECT_EQ(root.FindAttribute("Dialect")->Value().toInt(), 3);
    EXPECT_EQ(root.GetAttributeValue("Dialect", 0).toInt(), 3);
    EXPECT_EQ(root.GetAttributeValue("Missing", "dflt").toString(), "dflt");
    EXPECT_EQ(root.FindAttribute("dialect"), nullptr);

    root.ClearAttributes();
    EXPECT_EQ(root.AttributeCount(), 0);
    root.ClearChildren();
    EXPECT_EQ(root.ChildCount(), 0);
    EXPECT_EQ(root.FirstChild(), nullptr);
}

// Matches come in depth-first order: outer, then inner nested under it, then the later sibling
// second.
TEST(NodeTree, FindDescendantsListsOuterMatchesFirst)
{
    TqelXMLNode root("root");
    TqelXMLNode* outer = root.AddChild("G", "outer");
    TqelXMLNode* other = outer->AddChild("X");
    TqelXMLNode* inner = other->AddChild("G", "inner");
    TqelXMLNode* second = root.AddChild("G", "second");
    QList<TqelXMLNode*> found;
    root.FindDescendants("G", found);
    EXPECT_EQ(found, (QList<TqelXMLNode*>{outer, inner, second}));
    found.clear();
    inner->FindDescendants("G", found);
    EXPECT_TRUE(found.isEmpty());   // only descendants, never the node itself
}

// A chain 200000 nodes deep is built. Both FindDescendants and the destruction in reset() must get
// through it without using up the stack.
TEST(NodeTree, DeepTreeIsFreedWithoutRecursion)
{
    auto root = std::make_unique<TqelXMLNode>("n");
    TqelXMLNode* n = root.get();
    for (int i = 0; i < 200000; ++i)
        n = n->AddChild("n");
    QList<TqelXMLNode*> found;
    root->FindDescendants("n", found);
    EXPECT_EQ(found.size(), 200000);
    root.reset();
}

// ---------------------------------------------------------------- streams

namespace {
// The caller owns the returned buffer. The buffer writes into the caller's QByteArray, so the
// tests can inspect the bytes directly.
QBuffer* Open(QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::ReadWrite)
{
    auto* b = new QBuffer(&bytes);
    b->open(mode);
    return b;
}
} // namespace

// A QChar 0 inside a string is written as a blank, because byte 0 ends each string. The string
// "a\0b ü" gives 6 bytes plus a terminator, the empty string gives only a terminator, and
// WriteStreamText adds none, for 12 bytes in all.
TEST(Streams, StringRoundTripTurnsInnerZerosIntoBlanks)
{
    QByteArray bytes;
    std::unique_ptr<QBuffer> b(Open(bytes));
    WriteStreamString(*b, QString::fromUtf8("a\0b ü", 6));
    WriteStreamString(*b, QString());
    WriteStreamText(*b, "tail");
    EXPECT_EQ(bytes, QByteArray("a b \xc3\xbc\0\0tail", 12));
    b->seek(0);
    EXPECT_EQ(ReadStreamString(*b), QString::fromUtf8("a b ü"));
    EXPECT_EQ(ReadStreamString(*b), "");
    // a stream that ends without a byte 0 gives the remaining bytes
    EXPECT_EQ(ReadStreamString(*b), "tail");
    EXPECT_TRUE(b->atEnd());
    // At the end of the stream a read gives an empty string and no error.
    EXPECT_EQ(ReadStreamString(*b), "");
}

// 10000 characters are well past a single read chunk. The reader must stop exactly after the
// terminator, or the integer that follows would not read back as 7.
TEST(Streams, LongStringAcrossReadChunks)
{
    QByteArray bytes;
    std::unique_ptr<QBuffer> b(Open(bytes));
    const QString big(10000, 'q');
    WriteStreamString(*b, big);
    WriteStreamInteger(*b, 7);
    b->seek(0);
    EXPECT_EQ(ReadStreamString(*b), big);
    EXPECT_EQ(ReadStreamInteger(*b), 7);
}

TEST(Streams, IntegersAreLittleEndianAndShortTailsReadAsZero)
{
    QByteArray bytes;
    std::unique_ptr<QBuffer> b(Open(bytes));
    WriteStreamInteger(*b, 0x01020304);
    WriteStreamInteger(*b, -2);
    // 0x01020304 is written lowest byte first, and -2 appears as its two's-complement bytes.
    EXPECT_EQ(bytes, QByteArray("\x04\x03\x02\x01\xfe\xff\xff\xff", 8));
    b->seek(0);
    EXPECT_EQ(ReadStreamInteger(*b), 0x01020304);
    EXPECT_EQ(ReadStreamInteger(*b), -2);

    QByteArray three("\x01\x02\x03", 3);
    std::unique_ptr<QBuffer> t(Open(three, QIODevice::ReadOnly));
    // With only three bytes available the read gives 0 and leaves the position at 0, so no partial
    // integer is consumed.
    EXPECT_EQ(ReadStreamInteger(*t), 0);
    EXPECT_EQ(t->pos(), 0);
}

TEST(Streams, StringListRoundTrip)
{
    QByteArray bytes;
    std::unique_ptr<QBuffer> b(Open(bytes));
    const QStringList list{"one", "", "three"};
    WriteStreamStrings(*b, list);
    b->seek(0);
    QStringList back{"stale"};
    // The stale entry is gone afterwards, so reading replaces the list's contents rather than
    // appending to it.
    ReadStreamStrings(*b, back);
    EXPECT_EQ(back, list);
}

// A negative count, an enormous count, or 3 strings announced over only 2 remaining bytes each
// throw EStreamError and leave the list empty. By contrast, 2 strings announced over 3 bytes are
// accepted.
TEST(Streams, LyingCountsStopWithAnError)
{
    struct Case { const char* name; qint32 count; QByteArray tail; };
    const Case cases[] = {
        {"negative count", -1, QByteArray("a\0", 2)},
        {"count beyond the remaining bytes", 1000000000, QByteArray("a\0", 2)},
        {"truncated list", 3, QByteArray("a\0", 2)},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        std::unique_ptr<QBuffer> b(Open(bytes));
        WriteStreamInteger(*b, c.count);
        b->write(c.tail);
        b->seek(0);
        QStringList list{"stale"};
        EXPECT_THROW(ReadStreamStrings(*b, list), EStreamError) << c.name;
        EXPECT_TRUE(list.isEmpty()) << c.name;
    }
    // a count that fits the bytes but whose strings end early reads what is there
    QByteArray bytes;
    std::unique_ptr<QBuffer> b(Open(bytes));
    WriteStreamInteger(*b, 2);
    b->write("abc", 3);
    b->seek(0);
    QStringList list;
    ReadStreamStrings(*b, list);
    EXPECT_EQ(list, QStringList({"abc", ""}));
}

TEST(Streams, OldEightBitTextIsKept)
{
    // Byte 0xFC alone is not valid UTF-8. It is read as an 8-bit Latin-1 character, which gives ü.
    QByteArray bytes("M\xfcller\0", 8);
    std::unique_ptr<QBuffer> b(Open(bytes, QIODevice::ReadOnly));
    EXPECT_EQ(ReadStreamString(*b), QString::fromUtf8("Müller"));
}

// SaveStringsToXML writes an ItemsCount attribute and one "Item" child per string, each with its
// position as Index. Loading replaces the list's contents. A null node does nothing on save and
// clears the list on load.
TEST(Streams, StringsInTheNodeTree)
{
    TqelXMLNode root("Strings");
    const QStringList list{"a", "", "c c"};
    SaveStringsToXML(&root, list);
    EXPECT_EQ(root.GetAttributeValue("ItemsCount", -1).toInt(), 3);
    ASSERT_EQ(root.ChildCount(), 3);
    EXPECT_EQ(root.Child(2)->Name(), "Item");
    EXPECT_EQ(root.Child(2)->GetAttributeValue("Index", "").toString(), "2");
    QStringList back{"stale"};
    LoadStringsFromXML(&root, back);
    EXPECT_EQ(back, list);

    SaveStringsToXML(nullptr, list);   // nothing happens
    LoadStringsFromXML(nullptr, back);
    EXPECT_TRUE(back.isEmpty());
}
