// The FTP options stored with the proxy step reach the server: passive or active data connections, and
// FTP over explicit TLS.
#include "OptionsPageFixture.h"

#include <QCheckBox>
#include <QComboBox>

#include "peers/FtpPeers.h"

namespace {

using Peers::TFtpPeer;

class FTPOptionsEffectTest : public OptionsPageFixture {
protected:
    // Sets the HTTP page's FTP options, presses OK and downloads a file from vsftpd; answers its commands.
    QStringList DownloadWith(bool passive, int tlsItem, TFtpPeer::TTls tls)
    {
        TFtpPeer peer;
        // A name of its own per download: the list would take a second one of the same name for the first.
        const QString name = QString("pub/f%1%2.bin").arg(passive).arg(tlsItem);
        peer.AddFile(name, QByteArray(70000, 'f'));
        EXPECT_TRUE(peer.Start(TFtpPeer::Vsftpd, tls)) << peer.Output().toStdString();
        if (tls != TFtpPeer::NoTls)
            Peers::TrustTestAuthority(peer.Folder() + "/ca.pem");
        Run(4, [&](TOptionsForm& form) {
            Control<QCheckBox>(form, "UseFTPPasvModeCheckBox")->setChecked(passive);
            Control<QComboBox>(form, "FTPoverSSLComboBox")->setCurrentIndex(tlsItem);
            Click(form, "OkSpeedButton");
        });
        EXPECT_EQ(Options->UseFTPPASVMode, passive);
        EXPECT_EQ(Options->FTPSSLType, tlsItem);
        EXPECT_EQ(Download(peer.BaseURL() + "/" + name)->State, dsComplete) << peer.ProtocolLog().toStdString();
        return peer.Commands();
    }
};

TEST_F(FTPOptionsEffectTest, PassiveModeAndExplicitTLSReachTheServer)
{
    Options->UseIEProxySettings = false;
    const QStringList secure = DownloadWith(true, 2, TFtpPeer::ExplicitTls);
    EXPECT_TRUE(secure.contains("AUTH TLS")) << secure.join(", ").toStdString();
    EXPECT_TRUE(secure.contains("PASV"));
    EXPECT_FALSE(secure.filter(QRegularExpression("^PORT ")).size() > 0);

    const QStringList plain = DownloadWith(false, 0, TFtpPeer::NoTls);
    EXPECT_FALSE(plain.contains("AUTH TLS")) << plain.join(", ").toStdString();
    EXPECT_FALSE(plain.contains("PASV")) << plain.join(", ").toStdString();
    EXPECT_FALSE(plain.filter(QRegularExpression("^PORT")).isEmpty()) << plain.join(", ").toStdString();
}

} // namespace
