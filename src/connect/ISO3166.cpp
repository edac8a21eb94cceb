// The ISO 3166-1 alpha-3 to alpha-2 country table, for the territory of a
// customer review. Every assigned code is here, so no territory is guessed
// from its letters when it is known.

#include "base/Text.h"
#include "connect/ISO3166.h"

namespace ISO3166 {
namespace {

// Adjacent literals join into one string, so the space at the end of each line is needed. Without
// it, "ATG:ag" and "AUS:au" would become "ATG:agAUS:au", a piece with two colons that parse()
// skips, and both countries would be lost.
const char* const kTable =
    "ABW:aw AFG:af AGO:ao AIA:ai ALA:ax ALB:al AND:ad ARE:ae ARG:ar ARM:am ASM:as ATA:aq ATF:tf ATG:ag "
    "AUS:au AUT:at AZE:az BDI:bi BEL:be BEN:bj BES:bq BFA:bf BGD:bd BGR:bg BHR:bh BHS:bs BIH:ba BLM:bl "
    "BLR:by BLZ:bz BMU:bm BOL:bo BRA:br BRB:bb BRN:bn BTN:bt BVT:bv BWA:bw CAF:cf CAN:ca CCK:cc CHE:ch "
    "CHL:cl CHN:cn CIV:ci CMR:cm COD:cd COG:cg COK:ck COL:co COM:km CPV:cv CRI:cr CUB:cu CUW:cw CXR:cx "
    "CYM:ky CYP:cy CZE:cz DEU:de DJI:dj DMA:dm DNK:dk DOM:do DZA:dz ECU:ec EGY:eg ERI:er ESH:eh ESP:es "
    "EST:ee ETH:et FIN:fi FJI:fj FLK:fk FRA:fr FRO:fo FSM:fm GAB:ga GBR:gb GEO:ge GGY:gg GHA:gh GIB:gi "
    "GIN:gn GLP:gp GMB:gm GNB:gw GNQ:gq GRC:gr GRD:gd GRL:gl GTM:gt GUF:gf GUM:gu GUY:gy HKG:hk HMD:hm "
    "HND:hn HRV:hr HTI:ht HUN:hu IDN:id IMN:im IND:in IOT:io IRL:ie IRN:ir IRQ:iq ISL:is ISR:il ITA:it "
    "JAM:jm JEY:je JOR:jo JPN:jp KAZ:kz KEN:ke KGZ:kg KHM:kh KIR:ki KNA:kn KOR:kr KWT:kw LAO:la LBN:lb "
    "LBR:lr LBY:ly LCA:lc LIE:li LKA:lk LSO:ls LTU:lt LUX:lu LVA:lv MAC:mo MAF:mf MAR:ma MCO:mc MDA:md "
    "MDG:mg MDV:mv MEX:mx MHL:mh MKD:mk MLI:ml MLT:mt MMR:mm MNE:me MNG:mn MNP:mp MOZ:mz MRT:mr MSR:ms "
    "MTQ:mq MUS:mu MWI:mw MYS:my MYT:yt NAM:na NCL:nc NER:ne NFK:nf NGA:ng NIC:ni NIU:nu NLD:nl NOR:no "
    "NPL:np NRU:nr NZL:nz OMN:om PAK:pk PAN:pa PCN:pn PER:pe PHL:ph PLW:pw PNG:pg POL:pl PRI:pr PRK:kp "
    "PRT:pt PRY:py PSE:ps PYF:pf QAT:qa REU:re ROU:ro RUS:ru RWA:rw SAU:sa SDN:sd SEN:sn SGP:sg SGS:gs "
    "SHN:sh SJM:sj SLB:sb SLE:sl SLV:sv SMR:sm SOM:so SPM:pm SRB:rs SSD:ss STP:st SUR:sr SVK:sk SVN:si "
    "SWE:se SWZ:sz SXM:sx SYC:sc SYR:sy TCA:tc TCD:td TGO:tg THA:th TJK:tj TKL:tk TKM:tm TLS:tl TON:to "
    "TTO:tt TUN:tn TUR:tr TUV:tv TWN:tw TZA:tz UGA:ug UKR:ua UMI:um URY:uy USA:us UZB:uz VAT:va VCT:vc "
    "VEN:ve VGB:vg VIR:vi VNM:vn VUT:vu WLF:wf WSM:ws YEM:ye ZAF:za ZMB:zm ZWE:zw ";

}  // namespace

// Splits on white space, then cuts each piece at its single colon: "ABW:aw" gives the key "ABW"
// and the value "aw". The case of the letters is kept, so lookups must use capitals.
std::map<std::string, std::string> parse(const std::string& text) {
    std::map<std::string, std::string> out;
    for (const auto& item : Text::splitWhitespace(text)) {
        auto colon = item.find(':');
        // Skips "ABW", ":aw" and "ABW:", which lack a colon, a key or a value.
        if (colon == std::string::npos || colon == 0 || colon + 1 == item.size()) continue;
        if (item.find(':', colon + 1) != std::string::npos) continue;
        out.emplace(item.substr(0, colon), item.substr(colon + 1));  // the first value of a key stays
    }
    return out;
}

// Parsed once, on the first call, and then kept until the program ends, so callers may hold on to
// the reference and its iterators. The initialization of a local static is safe across threads.
const std::map<std::string, std::string>& table() {
    static const std::map<std::string, std::string> value = parse(kTable);
    return value;
}

}  // namespace ISO3166
