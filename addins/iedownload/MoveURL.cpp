/*
 * Receives links from automation clients and passes them to the program through a hand-off object
 * built for each call. Clients reach AddURL and AddURLs directly or through IDispatch, where
 * Invoke unpacks the arguments and ends in the same two methods. A single link is sent with the
 * browser's cookies for it, a list only with one referer shared by its links.
 */
#include "addins/iedownload/MoveURL.h"

#include "addins/common/LinkHandOff.h"
#include "addins/common/MyGetCookies.h"
#include "core/URLsList.h"

namespace {

constexpr HRESULT DISP_E_MEMBERNOTFOUND = HRESULT(0x80020003);
constexpr HRESULT DISP_E_BADPARAMCOUNT = HRESULT(0x8002000E);
constexpr HRESULT DISP_E_UNKNOWNNAME = HRESULT(0x80020006);

} // namespace

HRESULT TMoveURL::AddURL(const QString& strURL, const QString& strREF)
{
    TMyGetCookies cookies;
    TLinkHandOff handOff;
    // A refusal is S_FALSE, which still passes a SUCCEEDED test, so callers have to compare with
    // S_OK. AddURLs reports its refusal as E_FAIL instead.
    return handOff.PassFromAutomation(strURL, strREF, cookies.GetCookies(strURL)) ? S_OK : S_FALSE;
}

HRESULT TMoveURL::AddURLs(const QVariantList& tmpLinksArray, const QString& tmpRef)
{
    // The array is flat, two elements per link, and this is its last index. With 5 elements it is
    // 4, so i takes 0 and 2, the pairs are (0,1) and (2,3), and the unpaired element 4 is dropped.
    // With one element or none there is no pair, and the call succeeds without a hand-off.
    const qsizetype upperBound = tmpLinksArray.size() - 1;
    if (upperBound <= 0)
        return S_OK;
    TURLsList list;
    for (qsizetype i = 0; i < upperBound; i += 2)
        list.Links.push_back({tmpLinksArray[i].toString(), tmpLinksArray[i + 1].toString()});
    list.Referer = tmpRef;
    TLinkHandOff handOff;
    return handOff.PassListFromAutomation(list) ? S_OK : E_FAIL;
}

HRESULT TMoveURL::GetTypeInfoCount(quint32* count)
{
    if (count)
        *count = 0;
    return S_OK;
}

HRESULT TMoveURL::GetTypeInfo(quint32, void**)
{
    return E_NOTIMPL;
}

HRESULT TMoveURL::GetIDsOfNames(const QString& name, qint32* dispId)
{
    if (!dispId)
        return E_POINTER;
    if (name.compare("AddURL", Qt::CaseInsensitive) == 0)
        *dispId = DISPID_ADDURL;
    else if (name.compare("AddURLs", Qt::CaseInsensitive) == 0)
        *dispId = DISPID_ADDURLS;
    else
        return DISP_E_UNKNOWNNAME;
    return S_OK;
}

HRESULT TMoveURL::Invoke(qint32 dispId, TDispParams& params, QVariant* result)
{
    if (result)
        *result = QVariant();
    if (dispId != DISPID_ADDURL && dispId != DISPID_ADDURLS)
        return DISP_E_MEMBERNOTFOUND;
    if (params.Args.size() != 2)
        return DISP_E_BADPARAMCOUNT;
    const QString referer = params.Args[1].toString();
    if (dispId == DISPID_ADDURL)
        return AddURL(params.Args[0].toString(), referer);
    // A first argument that cannot convert to a list becomes an empty one, for which AddURLs
    // returns S_OK.
    return AddURLs(params.Args[0].toList(), referer);
}
