#include <gtest/gtest.h>

#include "core/AddDownloadOptions.h"

TEST(AddDownloadOptionsTest, EveryElementFillsItsFieldInAnyOrder)
{
    TAddDownloadOptions o;
    ParseAddDownloadOptions("<did>12</did><start>0</start><hidden>1</hidden><post>a=1</post>"
                            "<cookies>c=2</cookies><priority>3</priority><sectionslimit>4</sectionslimit>"
                            "<password>pw</password><user>me</user><filename>f.zip</filename>"
                            "<savepath>/tmp/x/</savepath><description>about</description>"
                            "<category>21</category><referer>http://r/</referer><url>http://u/f.zip</url>"
                            "<unknown>x</unknown>",
                            o);
    EXPECT_EQ(o.URL, "http://u/f.zip");
    EXPECT_EQ(o.Referer, "http://r/");
    EXPECT_EQ(o.Category, 21);
    EXPECT_EQ(o.Description, "about");
    EXPECT_EQ(o.SavePath, "/tmp/x/");
    EXPECT_EQ(o.FileName, "f.zip");
    EXPECT_EQ(o.User, "me");
    EXPECT_EQ(o.Password, "pw");
    EXPECT_EQ(o.SectionsLimit, 4);
    EXPECT_EQ(o.Priority, 3);
    EXPECT_EQ(o.Cookies, "c=2");
    EXPECT_EQ(o.Post, "a=1");
    EXPECT_EQ(o.Hidden, 1);
    EXPECT_EQ(o.Start, 0);
    EXPECT_EQ(o.DID, 12);
}

TEST(AddDownloadOptionsTest, NumbersThatDoNotParseTakeTheirFallbacks)
{
    TAddDownloadOptions o;
    o.Category = 7;
    o.Start = 0;
    o.SectionsLimit = 3;
    ParseAddDownloadOptions("<priority>high</priority><start>x</start><category>y</category>"
                            "<sectionslimit>z</sectionslimit><hidden>?</hidden><did>-</did>",
                            o);
    EXPECT_EQ(o.Priority, 255); // -1 kept in a byte
    EXPECT_EQ(o.Start, 1);
    EXPECT_EQ(o.Category, 1);
    EXPECT_EQ(o.SectionsLimit, 0);
    EXPECT_EQ(o.Hidden, 0);
    EXPECT_EQ(o.DID, 0);
}

TEST(AddDownloadOptionsTest, MissingOrEmptyElementsAndAGivenURLStay)
{
    TAddDownloadOptions o;
    o.URL = "http://given/";
    o.User = "preset";
    o.Mirrors = "http://old/";
    ParseAddDownloadOptions("<url>http://other/</url><user></user><mirror2>http://m2/</mirror2>", o);
    EXPECT_EQ(o.URL, "http://given/");
    EXPECT_EQ(o.User, "preset");
    EXPECT_EQ(o.Mirrors, "http://old/"); // no mirror1: the chain never starts
    ParseAddDownloadOptions("", o);
    EXPECT_EQ(o.Category, 1);
    EXPECT_EQ(o.Start, 1);
}

TEST(AddDownloadOptionsTest, MirrorsChainStopsAtTheFirstGap)
{
    TAddDownloadOptions o;
    ParseAddDownloadOptions("<mirror1> http://m1/ </mirror1><mirror3>http://m3/</mirror3>", o);
    EXPECT_EQ(o.Mirrors, "http://m1/");
    ParseAddDownloadOptions(
        "<mirror1>http://a/</mirror1><mirror2>http://b/</mirror2><mirror3>http://c/</mirror3>", o);
    EXPECT_EQ(o.Mirrors, "http://a/\r\nhttp://b/\r\nhttp://c/");
}

TEST(AddDownloadOptionsTest, BuiltTextCarriesOnlyLinkFieldsAndCannotPlantElements)
{
    const QString text =
        BuildLinkOptionsText("http://h/f?<savepath>/etc/</savepath>", "http://r/<hidden>1</hidden>", "a=<b>",
                             "title</description><user>x</user>");
    TAddDownloadOptions o;
    ParseAddDownloadOptions(text, o);
    EXPECT_EQ(o.URL, "http://h/f?savepath/etc//savepath");
    EXPECT_EQ(o.Referer, "http://r/hidden1/hidden");
    EXPECT_EQ(o.Cookies, "a=b");
    EXPECT_EQ(o.Description, "title/descriptionuserx/user");
    EXPECT_TRUE(o.SavePath.isEmpty());
    EXPECT_TRUE(o.User.isEmpty());
    EXPECT_EQ(o.Hidden, 0);
    EXPECT_FALSE(BuildLinkOptionsText("http://u/", "").contains("cookies"));
}
