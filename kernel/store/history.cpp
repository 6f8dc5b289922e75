// History references: the duplicate-key check switch, the reference rules of history records and
// the keys of an id in an id table.
#include <store/history.h>

#include <array>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/id_owner.h>
#include <store/idhist.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <store/record_create.h>
#include <store/annot_elem.h>
#include <store/geom_records.h>
#include <sectools/ent_alloc.h>
#include <tessellation/facet_records.h>

namespace {

// Process-wide, set and cleared by the interface layer around operations that recreate records
// under keys that already exist.
int g_dup_check_off = 0;

} // namespace

void set_hist_dup_check_off(int off) {
    g_dup_check_off = off;
}

int hist_dup_check_applies(const fid_tab* /*idtab*/, int32_t type) {
    if (g_dup_check_off != 0)
        return 0;
    if (type == HIST_TYPE_IMPORT || type == HIST_TYPE_NONE)
        return 0;
    return 1;
}

// ---- References of history records

namespace {

enum ref_obj : int32_t {
    REF_FEATURE = 3,
    REF_SURFACE = 5,
    REF_EDGE = 6,
    REF_AXIS = 21,
    REF_CSYS = 25,
    REF_QUILT = 57,
    REF_ENTITY = 62,
    REF_ANNOT_ELEM = 219,
    REF_241 = 241,
};

// Fills one result: references outside external mode (add), references into another model that
// count only in external mode (ext), and references that count in both (both).
class ref_builder {
public:
    ref_builder(hist_ref_result* out, int external, void* memb_arg, const int32_t* keys)
        : out_(out), external_(external != 0), memb_arg_(memb_arg), keys_(keys) {
        *out_ = hist_ref_result{};
    }
    void add(int32_t type, int32_t slot) {
        if (!external_)
            put(type, slot);
    }
    void ext(int32_t type, int32_t slot) {
        if (external_) {
            put(type, slot);
            ask_member();
        }
    }
    void both(int32_t type, int32_t slot, bool ask) {
        put(type, slot);
        if (external_ && ask)
            ask_member();
    }
    int32_t key(int32_t slot) const { return keys_[slot - 2]; }

private:
    void put(int32_t type, int32_t slot) {
        if (out_->count >= HIST_REF_MAX)
            return;
        out_->obj_type[out_->count] = type;
        out_->id[out_->count] = key(slot);
        out_->slot[out_->count] = slot;
        ++out_->count;
    }
    void ask_member() { get_default_ext_ref_memb(memb_arg_, &out_->member); }

    hist_ref_result* out_;
    bool external_;
    void* memb_arg_;
    const int32_t* keys_;
};

void unknown_type(const char* what, int32_t type) {
    dbg_err_crash("GET_HIST_REF", what, static_cast<int>(type));
}

} // namespace

int surf_hist_ref(const srf_id_entry* rec, int external, void* memb_arg, hist_ref_result* out) {
    if (rec == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    int32_t h = 0;
    int32_t keys[3] = {0, 0, 0};
    SurfhistGet(rec, nullptr, &h, &keys[0], &keys[1]);
    ref_builder r(out, external, memb_arg, keys);
    const int32_t s2 = keys[0], s3 = keys[1];
    switch (h) {
    case 0:
    case 200 ... 204:
    case 207:
    case 212:
    case 216:
    case 217:
    case 253:
    case 372:
    case 800:
    case 2027:
    case 2029:
    case 2031 ... 2033:
    case 2036:
    case 2042:
    case 2043:
    case 2045:
        break;
    case 218:  // "COPY DIF"
    case 2022: // "WRAPPED SRF DIF"
        r.ext(REF_SURFACE, 2);
        break;
    case 205:
    case 206:
        if (s3 != 0)
            r.add(REF_SURFACE, 3);
        break;
    case 208:
    case 219:
    case 256:
    case 257:
    case 402:
        if (s2 != 0)
            r.add(REF_EDGE, 2);
        else
            r.add(REF_SURFACE, 3);
        break;
    case 209 ... 211:
    case 214:
    case 250 ... 252:
    case 255:
    case 262:
    case 265:
    case 266:
    case 403 ... 406:
    case 2001 ... 2003:
    case 2005 ... 2008:
    case 2010 ... 2013:
    case 2015:
    case 2016:
    case 2018 ... 2020:
    case 2023:
    case 2028:
    case 2030:
    case 2034:
    case 2035:
    case 2037 ... 2039:
    case 2041:
    case 2044:
    case 2046:
        r.add(REF_SURFACE, 2);
        break;
    case 215:
    case 258:
    case 267:
    case 268:
    case 2009:
    case 2017:
    case 2021:
    case 2024:
        r.add(REF_EDGE, 2);
        break;
    case 254:
    case 261:
    case 263:
    case 264:
    case 2000:
    case 2025:
    case 2047:
        r.add(REF_SURFACE, 2);
        r.add(REF_SURFACE, 3);
        break;
    case 259:
    case 407:
        r.add(REF_SURFACE, 2);
        r.add(REF_EDGE, 3);
        break;
    case 260:
        r.add(s3 > 0 ? REF_EDGE : REF_SURFACE, 2);
        break;
    case 269:
    case 2004:
        r.add(REF_EDGE, 2);
        r.add(REF_EDGE, 3);
        break;
    case 2014:
        if (s2 != 0)
            r.add(REF_SURFACE, 2);
        else
            r.add(REF_EDGE, 3);
        break;
    case 2026:
        r.add(REF_QUILT, 2);
        break;
    case 2040:
        r.add(REF_SURFACE, 2);
        r.add(REF_QUILT, 3);
        break;
    default:
        unknown_type("unknown surface history type %d", h);
        break;
    }
    return K_OK;
}

int edge_hist_ref(const edg_id_entry* rec, int external, void* memb_arg, hist_ref_result* out) {
    if (rec == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    int32_t h = 0;
    int32_t keys[3] = {0, 0, 0};
    EdgehistGet(rec, nullptr, &h, &keys[0], &keys[1], &keys[2], nullptr);
    ref_builder r(out, external, memb_arg, keys);
    const int32_t s2 = keys[0], s3 = keys[1], s4 = keys[2];
    switch (h) {
    case 220 ... 222:
    case 232:
    case 296:
    case 302 ... 304:
    case 311:
    case 320 ... 322:
    case 324:
    case 325:
    case 327:
    case 328:
    case 333:
    case 343:
    case 344:
    case 350:
    case 351:
    case 353:
        break;
    case 240: // "COPY DIF"
    case 562: // "WRAPPED EDGE DIF"
        r.ext(REF_EDGE, 2);
        break;
    case 223:
    case 225 ... 227:
    case 281:
    case 294:
    case 329:
    case 330:
    case 332:
        r.add(REF_SURFACE, 2);
        if (s3 != 0)
            r.add(REF_SURFACE, 3);
        break;
    case 224:
    case 228:
    case 230:
    case 234:
    case 235:
    case 237:
    case 238:
    case 241 ... 243:
    case 248:
    case 278:
    case 285:
    case 286:
    case 289:
    case 291:
    case 295:
    case 309:
    case 313:
    case 314:
    case 316:
    case 331:
    case 339:
    case 341:
    case 346:
    case 349:
    case 352:
    case 357:
        r.add(REF_EDGE, 2);
        break;
    case 229:
    case 244 ... 246:
    case 272:
    case 274:
    case 284:
    case 292:
    case 298:
    case 300:
    case 323:
    case 338:
    case 342:
    case 410:
        r.add(REF_SURFACE, 2);
        break;
    case 231:
    case 282:
    case 288:
    case 293:
    case 301:
    case 306 ... 308:
    case 317:
    case 340:
    case 347:
    case 356:
        r.add(REF_EDGE, 2);
        r.add(REF_EDGE, 3);
        break;
    case 239:
        if (s3 == 0 && s4 == 0) {
            r.add(REF_EDGE, 2);
        } else if (s2 != 0) {
            r.add(REF_EDGE, 2);
            r.add(REF_EDGE, 3);
        } else if (s3 == 0) {
            r.add(REF_EDGE, 4);
        } else if (s4 != 0) {
            r.add(REF_EDGE, 3);
            r.add(REF_EDGE, 4);
        } else {
            // Only srch3 names an edge: that one edge.
            r.add(REF_EDGE, 3);
        }
        break;
    case 247:
    case 250:
    case 270:
    case 273:
    case 283:
    case 290:
    case 326:
    case 355:
        r.add(REF_SURFACE, 2);
        r.add(REF_EDGE, 3);
        if (s4 != 0)
            r.add(REF_SURFACE, 4);
        break;
    case 249:
    case 276:
    case 277:
    case 287:
    case 312:
        r.add(REF_EDGE, 2);
        r.add(REF_SURFACE, 3);
        break;
    case 271:
    case 297:
    case 319:
    case 334 ... 336:
        r.add(REF_SURFACE, 2);
        r.add(REF_SURFACE, 3);
        break;
    case 275:
    case 279:
    case 305:
    case 348:
        r.add(REF_SURFACE, 2);
        r.add(REF_EDGE, 3);
        break;
    case 280:
        r.add(REF_SURFACE, s2 != 0 ? 2 : 3);
        break;
    case 299:
    case 318:
        r.add(REF_QUILT, 2);
        if (s3 > 0)
            r.add(REF_SURFACE, 3);
        break;
    case 337:
        r.add(REF_SURFACE, 2);
        r.add(REF_SURFACE, 3);
        r.add(REF_SURFACE, 4);
        break;
    case 345:
        r.add(REF_QUILT, 2);
        break;
    case 310:
    case 354:
        // The second edge is the one srch3 names; the slot says where its id was read.
        r.add(REF_EDGE, 2);
        r.add(REF_EDGE, 3);
        break;
    default:
        unknown_type("unknown edge history type %d", h);
        break;
    }
    return K_OK;
}

int entity_hist_ref(const misc_id_entry* rec, int external, void* memb_arg, hist_ref_result* out) {
    if (rec == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    int32_t h = 0;
    int32_t keys[3] = {0, 0, 0};
    MischistGet(rec, nullptr, &h, &keys[0], &keys[1], nullptr);
    ref_builder r(out, external, memb_arg, keys);
    switch (h) {
    case 532 ... 534:
    case 544:
    case 549:
    case 550:
    case 553:
    case 554:
    case 561:
    case 563:
    case 564:
    case 567:
    case 570:
    case 577 ... 582:
    case 584:
    case 602:
        break;
    case 530:
    case 531:
        r.add(REF_SURFACE, 2);
        break;
    case 535:
    case 536:
    case 568:
        r.add(REF_EDGE, 2);
        break;
    case 537:
    case 543:
    case 560:
    case 565:
    case 569:
    case 600:
        r.add(REF_ENTITY, 2);
        break;
    case 538:
    case 545:
        r.add(REF_FEATURE, 2);
        break;
    case 539:
        r.add(REF_FEATURE, 3);
        break;
    case 542:
        r.add(REF_CSYS, 2);
        break;
    case 583:
        r.add(REF_ENTITY, 3);
        break;
    case 540:
        r.add(REF_ENTITY, 2);
        r.add(REF_FEATURE, 3);
        break;
    case 541:
        r.add(REF_SURFACE, 2);
        r.add(REF_AXIS, 3);
        break;
    case 547:
    case 586:
        r.add(REF_ENTITY, 2);
        r.add(REF_EDGE, 3);
        break;
    case 555 ... 559:
        r.add(REF_ENTITY, 2);
        r.add(REF_ENTITY, 3);
        break;
    case 566:
        r.add(REF_SURFACE, 2);
        r.add(REF_EDGE, 3);
        break;
    case 601:
        r.add(REF_EDGE, 2);
        r.add(REF_EDGE, 3);
        break;
    case 548:
    case 585:
        r.add(REF_EDGE, 3);
        r.ext(REF_ENTITY, 2);
        break;
    case 546:
        r.ext(REF_FEATURE, 2);
        break;
    case 551:
    case 573:
    case 574:
        r.ext(REF_EDGE, 2);
        break;
    case 552:
    case 572:
    case 575:
    case 576:
        r.ext(REF_ENTITY, 2);
        break;
    case 571:
        r.ext(REF_CSYS, 2);
        break;
    default:
        unknown_type("unknown entity history type %d", h);
        break;
    }
    return K_OK;
}

int quilt_hist_ref(const misc_id_entry* rec, int external, void* memb_arg, hist_ref_result* out) {
    if (rec == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    int32_t h = 0;
    int32_t keys[3] = {0, 0, 0};
    MischistGet(rec, nullptr, &h, &keys[0], &keys[1], nullptr);
    ref_builder r(out, external, memb_arg, keys);
    switch (h) {
    case 200:
    case 203 ... 205:
    case 218 ... 220:
    case 223:
        r.add(REF_FEATURE, 2);
        break;
    case 206:
    case 209:
    case 213:
    case 221:
    case 222:
    case 225:
        r.add(REF_QUILT, 2);
        break;
    case 207:
    case 208:
    case 210:
    case 227:
        r.add(REF_SURFACE, 2);
        break;
    case 214:
        r.add(REF_EDGE, 2);
        break;
    case 226:
        r.add(REF_241, 2);
        break;
    case 211:
    case 212:
    case 216:
    case 217:
    case 224:
        break;
    case 201: // "QUILT_COPY_DIF"
        r.ext(REF_QUILT, 2);
        break;
    default:
        unknown_type("unknown quilt history type %d", h);
        break;
    }
    return K_OK;
}

int annot_elem_hist_ref(const misc_id_entry* rec, int external, void* memb_arg,
                        hist_ref_result* out) {
    if (rec == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    int32_t h = 0;
    int32_t keys[3] = {0, 0, 0};
    MischistGet(rec, nullptr, &h, &keys[0], &keys[1], nullptr);
    ref_builder r(out, external, memb_arg, keys);
    switch (h) {
    case 801:
    case 804:
        break;
    case 803:
        r.add(REF_ANNOT_ELEM, 2);
        break;
    case 802: // "ANNOT_ELEM_COPY_DIF"
        r.ext(REF_ANNOT_ELEM, 2);
        break;
    default:
        unknown_type("unknown annot elem history type %d", h);
        break;
    }
    return K_OK;
}

int32_t lo_type_to_t_type(int32_t lo_type) {
    switch (lo_type) {
    case 700:
        return 625;
    case 701:
        return 626;
    case 702:
        return 913;
    case 703:
        return 914;
    case 704:
        return 916;
    case 705:
        return 915;
    default:
        dbg_err_crash("lo_type_to_t_type", "unknown log. obj. type: %d", static_cast<int>(lo_type));
        return -1;
    }
}

int lo_hist_ref(const lo_id_entry* rec, int external, void* memb_arg, hist_ref_result* out) {
    if (rec == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    int32_t lo_type = 0, h = 0;
    int32_t keys[3] = {0, 0, 0};
    LOhistGet(rec, nullptr, &lo_type, &h, &keys[0], &keys[1], &keys[2]);
    ref_builder r(out, external, memb_arg, keys);
    switch (lo_type) {
    case 700:
        if (h == 762)
            r.add(625, 2);
        else if (h == 764)
            r.ext(625, 2);
        break;
    case 701:
        if (h == 763) {
            r.add(626, 2);
        } else if (h == 765) {
            r.ext(626, 2);
        } else if (h == 761 || h == 768 || h == 769) {
            // none
        } else if (keys[0] >= 0) {
            r.add(625, 2);
            r.add(625, 3);
        }
        break;
    case 702 ... 705:
        switch (h) {
        case 774:
        case 776:
        case 778:
        case 780:
            r.both(lo_type_to_t_type(lo_type), 2, false);
            break;
        case 775:
        case 777:
        case 779:
        case 781:
            r.both(lo_type_to_t_type(lo_type), 2, true);
            break;
        default:
            break;
        }
        break;
    default:
        unknown_type("unknown log. obj history type %d", h);
        break;
    }
    return K_OK;
}

// ---- Keys of an id

int get_surfhist_ref(fid_tab* idtab, int32_t id, int32_t* srch1, int32_t* srch2, int32_t* srch3) {
    void* rec = nullptr;
    if (idtab == nullptr || FeatureIdhistIdhist(idtab, id, IDHIST_SURF, &rec) != K_OK || !rec)
        return K_NOT_FOUND;
    SurfhistGet(static_cast<srf_id_entry*>(rec), nullptr, srch1, srch2, srch3);
    return K_OK;
}

int get_edgehist_ref(fid_tab* idtab, int32_t id, int32_t* srch1, int32_t* srch2, int32_t* srch3,
                     int32_t* srch4, int32_t* plus_fc) {
    void* rec = nullptr;
    if (idtab == nullptr || FeatureIdhistIdhist(idtab, id, IDHIST_EDGE, &rec) != K_OK || !rec)
        return K_NOT_FOUND;
    EdgehistGet(static_cast<edg_id_entry*>(rec), nullptr, srch1, srch2, srch3, srch4, plus_fc);
    return K_OK;
}

int get_lohist_ref(fid_tab* idtab, int32_t id, int32_t* lo_type, int32_t* srch1, int32_t* srch2,
                   int32_t* srch3, int32_t* srch4) {
    if (idtab == nullptr)
        return K_NOT_FOUND;
    void* rec = nullptr;
    const int status = FeatureIdhistIdhist(idtab, id, IDHIST_LO, &rec);
    if (status != K_OK)
        return status;
    if (rec == nullptr)
        return K_NOT_FOUND;
    LOhistGet(static_cast<lo_id_entry*>(rec), nullptr, lo_type, srch1, srch2, srch3, srch4);
    return K_OK;
}

int get_misc_hist_ref(fid_tab* idtab, int32_t id, int further, int32_t* misc_type, int32_t* srch1,
                      int32_t* srch2, int32_t* srch3) {
    if (idtab == nullptr)
        return K_NOT_FOUND;
    void* rec = nullptr;
    const int status = FeatureIdhistIdhist(idtab, id, IDHIST_MISC, &rec);
    if (status != K_OK)
        return status;
    if (rec == nullptr)
        return K_NOT_FOUND;
    auto* misc = static_cast<misc_id_entry*>(rec);
    if (further && misc->misc_type == MISC_TYPE_ENTITY_2) {
        // Misc ids may repeat: another record of the id names what the entity stands for.
        misc = nullptr;
        idhist_iter it{};
        for (void** slot = FeatureIdhistPosInit(idtab, IDHIST_MISC, 0, &it, 0); slot;
             slot = FeatureIdhistPosNext(&it)) {
            auto* other = static_cast<misc_id_entry*>(*slot);
            if (other && other->misc_id == id && other->misc_type != MISC_TYPE_ENTITY_2) {
                misc = other;
                break;
            }
        }
        if (misc == nullptr)
            return K_NOT_FOUND;
    }
    MischistGet(misc, nullptr, srch1, srch2, srch3, misc_type);
    return K_OK;
}

int get_geom_surfhist_ref(const geom_record* geom, int32_t* srch1, int32_t* srch2, int32_t* srch3) {
    if (geom == nullptr)
        return K_FAILED;
    fid_tab* idtab = nullptr;
    if (get_geom_fid_table(geom, &idtab) != K_OK || idtab == nullptr)
        return K_FAILED;
    return get_surfhist_ref(idtab, reinterpret_cast<const geom_head*>(geom)->id, srch1, srch2,
                            srch3);
}

int get_ref_hist_for_idtab(fid_tab* idtab, int32_t id, int32_t obj_type, void** rec) {
    if (rec == nullptr)
        return K_INVALID_INPUT;
    *rec = nullptr;
    int32_t kind = IDHIST_MISC;
    switch (obj_type) {
    case 5:
        kind = IDHIST_SURF;
        break;
    case 6:
        kind = IDHIST_EDGE;
        break;
    case 625:
    case 626:
    case 913 ... 916:
        kind = IDHIST_LO;
        break;
    case 640:
        dbg_err_crash("get_ref_hist_for_idtab", "Wrong log obj hist type.");
        return K_INVALID_INPUT;
    default:
        break;
    }
    if (idtab == nullptr)
        return K_NOT_FOUND;
    return FeatureIdhistIdhist(idtab, id, kind, rec);
}

// ---- Ids by history key

namespace {

// The id of the first record matching a key of `kind` whose fields are given (null: left out).
int32_t find_by_key(fid_tab* idtab, int32_t kind, const int32_t* s1, const int32_t* s2,
                    const int32_t* s3, const int32_t* s4, const int32_t* type) {
    if (idtab == nullptr)
        return -1;
    idhist_key* key = nullptr;
    if (IdhistAlloc(kind, &key) != K_OK || key == nullptr)
        return -1;
    IdhistSet(key, kind, s1, s2, s3, s4, type, nullptr);
    void* rec = nullptr;
    const int status = FeatureIdhistSearch(nullptr, idtab, key, kind, 0, &rec);
    IdhistFree(key);
    return status == K_OK && rec ? static_cast<const int32_t*>(rec)[0] : -1;
}

} // namespace

int32_t find_srf_id_by_hist(fid_tab* idtab, int32_t srch1, int32_t srch2, int32_t srch3) {
    return find_by_key(idtab, IDHIST_SURF, &srch1, &srch2, &srch3, nullptr, nullptr);
}

int32_t find_edge_id_by_hist(fid_tab* idtab, int32_t srch1, int32_t srch2, int32_t srch3,
                             int32_t srch4) {
    return find_by_key(idtab, IDHIST_EDGE, &srch1, &srch2, &srch3, &srch4, nullptr);
}

int32_t find_misc_id_by_hist(fid_tab* idtab, int32_t misc_type, int32_t srch1, int32_t srch2,
                             int32_t srch3) {
    return find_by_key(idtab, IDHIST_MISC, &srch1, &srch2, &srch3, nullptr, &misc_type);
}

int32_t find_misc_id_by_part_hist(fid_tab* idtab, const int32_t use[3], int32_t misc_type,
                                  int32_t srch1, int32_t srch2, int32_t srch3) {
    const bool all = use == nullptr;
    return find_by_key(idtab, IDHIST_MISC, all || use[0] ? &srch1 : nullptr,
                       all || use[1] ? &srch2 : nullptr, all || use[2] ? &srch3 : nullptr, nullptr,
                       &misc_type);
}

int32_t find_lo_id_by_hist(fid_tab* idtab, int32_t lo_type, int32_t srch1, int32_t srch2,
                           int32_t srch3, int32_t srch4) {
    return find_by_key(idtab, IDHIST_LO, &srch1, &srch2, &srch3, &srch4, &lo_type);
}

int32_t find_first_srf_of_feat(const td_feature_record* feature) {
    return feature ? find_srf_id_by_hist(feature->idtab_ptr, 0, 0, 0) : -1;
}

int set_entity_surfhist(fid_tab* idtab, int32_t id, int32_t srch1, int32_t srch2, int32_t srch3) {
    idhist_key* key = nullptr;
    int status = IdhistAlloc(IDHIST_SURF, &key);
    if (status != K_OK)
        return status;
    SurfhistSet(key, &srch1, &srch2, &srch3);
    status = FeatureIdhistAdd(idtab, id, key, IDHIST_SURF, nullptr);
    IdhistFree(key);
    return status;
}

int set_entity_edgehist(fid_tab* idtab, int32_t id, int32_t srch1, int32_t srch2, int32_t srch3,
                        int32_t srch4, int32_t plus_fc) {
    idhist_key* key = nullptr;
    int status = IdhistAlloc(IDHIST_EDGE, &key);
    if (status != K_OK)
        return status;
    EdgehistSet(key, &srch1, &srch2, &srch3, &srch4, &plus_fc);
    status = FeatureIdhistAdd(idtab, id, key, IDHIST_EDGE, nullptr);
    IdhistFree(key);
    return status;
}

// ---- Tables of history types

int32_t opposite_inters_hist_type(int32_t type) {
    switch (type) {
    case 223:
        return 226;
    case 226:
        return 223;
    case 225:
        return 227;
    case 227:
        return 225;
    default:
        return -1;
    }
}

int32_t opposite_side_hist_type(int32_t type) {
    switch (type) {
    case 221:
        return 324;
    case 324:
        return 221;
    case 222:
        return 325;
    case 325:
        return 222;
    default:
        return -1;
    }
}

int32_t side_hist_type_of_sweep_type(int32_t type) {
    switch (type) {
    case 203:
        return 222;
    case 204:
        return 221;
    case 2031:
        return 325;
    case 2032:
        return 324;
    default:
        return -1;
    }
}

int is_side_hist_type(int32_t type) {
    return type == 221 || type == 222 || type == 324 || type == 325 ? 1 : 0;
}

int is_sweep_end_hist_type(int32_t type) {
    return type == 203 || type == 204 || type == 2031 || type == 2032 ? 1 : 0;
}

int is_sweep_side_edge_type(int32_t type) {
    return type == 220 || (type >= 302 && type <= 304) ? 1 : 0;
}

int32_t idhist_class_of_type(int32_t type) {
    switch (type) {
    case 221:
    case 222:
    case 224:
    case 228 ... 230:
    case 232:
    case 235:
    case 238:
    case 240:
    case 248:
    case 274:
    case 286:
    case 291:
    case 309:
    case 324:
    case 325:
    case 331:
    case 332:
    case 342:
    case 349 ... 352:
    case 357:
        return 3;
    case 223:
    case 225 ... 227:
    case 272:
    case 279:
    case 283:
    case 284:
    case 290:
    case 292:
    case 301 ... 304:
    case 307:
    case 308:
    case 323:
    case 329:
    case 330:
    case 333:
    case 340:
    case 343:
    case 344:
    case 356:
        return 4;
    default:
        return 2;
    }
}

int32_t quilt_type_of_hist(int32_t type) {
    switch (type) {
    case 200:
        return 1;
    case 201:
        return 2;
    case 202:
        return 3;
    case 203:
        return 4;
    case 204:
        return 5;
    case 205:
        return 6;
    case 206:
        return 7;
    case 207:
        return 8;
    case 208:
        return 12;
    case 209:
        return 13;
    case 210:
        return 14;
    case 216:
        return 23;
    case 226:
        return 18;
    case 250:
        return 9;
    default:
        return 0;
    }
}

// ---- Sweep lookups

namespace {

constexpr int32_t FIX_SWEEP_KEYS = 905;
constexpr int32_t FIX_SIDE_EDGE_HIST = 462;

bool edge_exists(sld_part* part, int32_t id) {
    const void* rec = part && id >= 0 ? dbkey_get(part, id) : nullptr;
    return rec != nullptr && static_cast<const kernel_record_head*>(rec)->kind == OBJ_TYPE_EDGE;
}

bool is_side_edge_record(int32_t type) {
    return type >= 302 && type <= 304;
}

} // namespace

int32_t find_sweep_side_id(fid_tab* idtab, int32_t type, int32_t srch2, int32_t srch3,
                           int32_t srch4) {
    if (type != 221 && type != 222)
        return -1;
    if (!cur_fix_is_on(FIX_SWEEP_KEYS))
        return find_edge_id_by_hist(idtab, type, srch2, srch3, srch4);
    const int32_t opposite = opposite_side_hist_type(type);
    int32_t id = find_edge_id_by_hist(idtab, opposite, srch2, srch3, srch4);
    if (id == -1)
        id = find_edge_id_by_hist(idtab, type, srch2, srch3, srch4);
    if (id == -1)
        id = find_by_key(idtab, IDHIST_EDGE, &type, &srch2, nullptr, &srch4, nullptr);
    return id;
}

int32_t find_sweep_end_srf_id(fid_tab* idtab, int32_t type, int32_t srch2, int32_t srch3) {
    if (type != 203 && type != 204)
        return -1;
    int32_t id = find_srf_id_by_hist(idtab, type, srch2, srch3);
    if (id == -1 && cur_fix_is_on(FIX_SWEEP_KEYS))
        id = find_by_key(idtab, IDHIST_SURF, &type, &srch2, nullptr, nullptr, nullptr);
    return id;
}

int find_side_edge_by_hist(sld_part* part, fid_tab* idtab, int32_t k4, int32_t k2, int32_t k3,
                           void** edge) {
    if (edge)
        *edge = nullptr;
    if (idtab == nullptr)
        return 0;
    int32_t id = -1;
    if (fidtab_fix_bit_test(idtab, FIX_SIDE_EDGE_HIST)) {
        idhist_iter it{};
        for (void** slot = FeatureIdhistPosInit(idtab, IDHIST_EDGE, 0, &it, 0); slot;
             slot = FeatureIdhistPosNext(&it)) {
            const auto* rec = static_cast<const edg_id_entry*>(*slot);
            if (rec == nullptr || !is_side_edge_record(rec->srch1) || rec->srch3 != k3)
                continue;
            if (rec->srch1 != 302 && rec->srch2 != k2)
                continue;
            if (rec->srch1 != 304 && rec->srch4 != k4)
                continue;
            if (edge_exists(part, rec->edge_id)) {
                id = rec->edge_id;
                break;
            }
        }
    } else {
        id = find_edge_id_by_hist(idtab, 220, k2, k3, 0);
    }
    if (!edge_exists(part, id))
        return 0;
    if (edge)
        *edge = dbkey_get(part, id);
    return 1;
}

int32_t find_unique_sweep_side_edge(sld_part* part, fid_tab* idtab, const edg_id_entry* key) {
    if (key == nullptr || idtab == nullptr || !is_side_edge_record(key->srch1))
        return -1;
    int32_t found = -1;
    int count = 0;
    idhist_iter it{};
    for (void** slot = FeatureIdhistPosInit(idtab, IDHIST_EDGE, 0, &it, 0); slot;
         slot = FeatureIdhistPosNext(&it)) {
        const auto* rec = static_cast<const edg_id_entry*>(*slot);
        if (rec == nullptr || !is_side_edge_record(rec->srch1) || rec->srch3 != key->srch3 ||
            !edge_exists(part, rec->edge_id))
            continue;
        const bool by_srch2 = key->srch1 != 302 && rec->srch1 != 302 && rec->srch2 == key->srch2;
        const bool by_srch4 = key->srch1 != 304 && rec->srch1 != 304 && rec->srch4 == key->srch4;
        if (by_srch2 || by_srch4) {
            found = rec->edge_id;
            ++count;
        }
    }
    return count == 1 ? found : -1;
}

// ---- Next free index of a key family

namespace {

// Walks the matches of `key` in the current id table in id order; `index_of` reads a record's
// index field.
template <typename IndexOf>
int next_hist_idx(idhist_key* key, int32_t kind, IndexOf index_of, int32_t* next) {
    fid_tab* idtab = cur_id_table();
    sld_part* part = get_cur_part();
    int32_t largest = -1;
    int32_t missing_index = 0;
    bool missing = false;
    if (idtab != nullptr) {
        void** list = nullptr;
        FeatureIdhistCollect(part, idtab, key, kind, IDHIST_SMALLEST_ID, &list);
        for (int32_t i = 0; list && i < xar_count(&list); ++i) {
            const auto* rec = static_cast<const int32_t*>(list[i]);
            if (rec == nullptr || rec[0] < 0)
                continue;
            const int32_t index = index_of(rec);
            if (part == nullptr || dbkey_get(part, rec[0]) == nullptr) {
                missing = true;
                missing_index = index;
                break;
            }
            if (index > largest)
                largest = index;
        }
        xar_free(&list);
    }
    if (next)
        *next = missing ? missing_index : largest + 1;
    return missing ? 1 : 0;
}

} // namespace

int get_srf_next_hist_idx(int32_t srch1, int32_t srch2, int32_t* next) {
    idhist_key* key = nullptr;
    if (IdhistAlloc(IDHIST_SURF, &key) != K_OK)
        return 0;
    SurfhistSet(key, &srch1, &srch2, nullptr);
    const int answer = next_hist_idx(
        key, IDHIST_SURF,
        [](const int32_t* rec) { return reinterpret_cast<const srf_id_entry*>(rec)->srch3; }, next);
    IdhistFree(key);
    return answer;
}

int get_misc_next_hist_idx(int32_t misc_type, int32_t srch1, int32_t srch2, int32_t srch3,
                           int32_t n, int32_t* next) {
    if (n < 1)
        return 0;
    idhist_key* key = nullptr;
    if (IdhistAlloc(IDHIST_MISC, &key) != K_OK)
        return 0;
    MischistSet(key, &srch1, n >= 2 ? &srch2 : nullptr, n >= 3 ? &srch3 : nullptr, &misc_type);
    const int answer = next_hist_idx(
        key, IDHIST_MISC,
        [n](const int32_t* rec) {
            const auto* misc = reinterpret_cast<const misc_id_entry*>(rec);
            return n == 1 ? misc->srch2 : misc->srch3;
        },
        next);
    IdhistFree(key);
    return answer;
}

// ---- Collections by partial key

namespace {

// A field of the key when its flag says so (a missing mask uses every field).
const int32_t* masked(const int32_t* mask, int j, const int32_t& value) {
    return mask == nullptr || mask[j] != 0 ? &value : nullptr;
}

// Collects the matches of a key and appends their ids (the first word of a stored history
// record) to the caller's list.
int collect_ids(fid_tab* idtab, int32_t kind, int32_t flags, const int32_t* s1, const int32_t* s2,
                const int32_t* s3, const int32_t* s4, const int32_t* type, int32_t** list) {
    if (idtab == nullptr || list == nullptr)
        return 0;
    idhist_key* key = nullptr;
    if (IdhistAlloc(kind, &key) != K_OK)
        return 0;
    IdhistSet(key, kind, s1, s2, s3, s4, type, nullptr);
    void** found = nullptr;
    FeatureIdhistCollect(nullptr, idtab, key, kind, flags, &found);
    IdhistFree(key);
    const int32_t n = found ? xar_count(&found) : 0;
    if (*list == nullptr)
        *list = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 10));
    for (int32_t i = 0; i < n; ++i)
        xar_append(list, 1, static_cast<const int32_t*>(found[i]));
    xar_free(&found);
    return n;
}

} // namespace

int collect_srf_ids_by_hist(fid_tab* idtab, const int32_t mask[3], int32_t srch1, int32_t srch2,
                            int32_t srch3, int32_t** list) {
    return collect_ids(idtab, IDHIST_SURF, IDHIST_SMALLEST_ID, masked(mask, 0, srch1),
                       masked(mask, 1, srch2), masked(mask, 2, srch3), nullptr, nullptr, list);
}

int collect_edge_ids_by_hist(fid_tab* idtab, const int32_t mask[4], int32_t srch1, int32_t srch2,
                             int32_t srch3, int32_t srch4, int32_t** list) {
    return collect_ids(idtab, IDHIST_EDGE, IDHIST_SMALLEST_ID, masked(mask, 0, srch1),
                       masked(mask, 1, srch2), masked(mask, 2, srch3), masked(mask, 3, srch4),
                       nullptr, list);
}

int collect_lo_ids_by_hist(fid_tab* idtab, const int32_t mask[5], int32_t lo_type, int32_t srch1,
                           int32_t srch2, int32_t srch3, int32_t srch4, int32_t** list) {
    return collect_ids(idtab, IDHIST_LO, 0, masked(mask, 1, srch1), masked(mask, 2, srch2),
                       masked(mask, 3, srch3), masked(mask, 4, srch4), masked(mask, 0, lo_type),
                       list);
}

int collect_srf_ids_by_nkeys(fid_tab* idtab, int32_t n, int32_t srch1, int32_t srch2, int32_t srch3,
                             int32_t** list) {
    const int32_t mask[3] = {n >= 1, n >= 2, n >= 3};
    return collect_srf_ids_by_hist(idtab, mask, srch1, srch2, srch3, list);
}

int collect_edge_ids_by_nkeys(fid_tab* idtab, int32_t n, int32_t srch1, int32_t srch2,
                              int32_t srch3, int32_t srch4, int32_t** list) {
    const int32_t mask[4] = {n >= 1, n >= 2, n >= 3, n >= 4};
    return collect_edge_ids_by_hist(idtab, mask, srch1, srch2, srch3, srch4, list);
}

int collect_srf_recs_by_hist(sld_part* part, fid_tab* idtab, int32_t srch1, int32_t srch2,
                             int32_t srch3, void*** list) {
    if (idtab == nullptr || list == nullptr)
        return 0;
    idhist_key* key = nullptr;
    if (IdhistAlloc(IDHIST_SURF, &key) != K_OK)
        return 0;
    SurfhistSet(key, srch1 != -1 ? &srch1 : nullptr, srch2 != -1 ? &srch2 : nullptr,
                srch3 != -1 ? &srch3 : nullptr);
    void** found = nullptr;
    FeatureIdhistCollect(part, idtab, key, IDHIST_SURF, IDHIST_SMALLEST_ID | IDHIST_ONLY_USED,
                         &found);
    IdhistFree(key);
    if (*list == nullptr)
        *list = static_cast<void**>(xar_alloc(0, sizeof(void*), 10));
    int count = 0;
    for (int32_t i = 0; found && i < xar_count(&found); ++i) {
        void* rec = dbkey_get(part ? part : get_cur_part(), static_cast<int32_t*>(found[i])[0]);
        if (rec == nullptr)
            continue;
        xar_append(list, 1, &rec);
        ++count;
    }
    xar_free(&found);
    return count;
}

// ---- Edge history types of import features

namespace {

struct intf_edge_row {
    int32_t general;
    int32_t import;
};
constexpr intf_edge_row intf_edge_rows[] = {
    {232, 232}, {290, 292}, {224, 291}, {223, 294}, {356, 301}, {309, 309}, {279, 305},
    {306, 306}, {307, 308}, {323, 323}, {355, 326}, {327, 327}, {328, 328}, {333, 333},
};
constexpr int32_t INTF_EDGE_FIRST = 232;
constexpr int32_t INTF_EDGE_LAST = 432;
constexpr int32_t INTF_EDGE_FALLBACK = 232;
constexpr int32_t FIX_INTF_EDGE_552 = 552;

int cmp_int(int32_t a, int32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

int is_intf_edge_hist_type(int32_t type) {
    // Filled on first use and kept.
    static const auto table = [] {
        std::array<char, INTF_EDGE_LAST - INTF_EDGE_FIRST + 1> t{};
        for (const intf_edge_row& row : intf_edge_rows)
            t[static_cast<size_t>(row.import - INTF_EDGE_FIRST)] = 1;
        return t;
    }();
    if (type < INTF_EDGE_FIRST || type > INTF_EDGE_LAST)
        return 0;
    return table[static_cast<size_t>(type - INTF_EDGE_FIRST)];
}

int intf_edge_hist_class(const edg_id_entry* rec) {
    if (rec == nullptr)
        return 0;
    int i = 0;
    for (const intf_edge_row& row : intf_edge_rows) {
        if (rec->srch1 == row.import)
            return row.import == row.general ? 0 : -(i + 1);
        if (rec->srch1 == row.general)
            return i + 1;
        ++i;
    }
    return 0;
}

int compare_intf_edge_hist(const edg_id_entry* a, const edg_id_entry* b) {
    const int ca = intf_edge_hist_class(a);
    const int cb = intf_edge_hist_class(b);
    if (ca == 0 || cb == 0) {
        if (ca == 0 && cb == 0)
            return cmp_int(a->srch1, b->srch1);
        return ca == 0 ? -1 : 1;
    }
    const int32_t aa = ca < 0 ? -ca : ca, ab = cb < 0 ? -cb : cb;
    if (aa != ab)
        return cmp_int(aa, ab);
    int c = cmp_int(a->srch2, b->srch2);
    if (c == 0)
        c = cmp_int(a->srch3, b->srch3);
    if (c != 0)
        return c;
    if (ca != cb)
        return ca > 0 ? -1 : 1; // the general record first
    return cmp_int(a->srch4, b->srch4);
}

int convert_intf_edge_type(fid_tab* idtab, int32_t n, edg_id_entry* const* recs) {
    if (idtab == nullptr || recs == nullptr)
        return 0;
    const bool fix = fidtab_fix_bit_test(idtab, FIX_INTF_EDGE_552) != 0;
    bool remembered = false;
    int32_t mem_type = 0, mem_s2 = 0, mem_s3 = 0, mem_s4 = 0;
    bool prev_import = false;
    int32_t last_given = -1;
    int answer = 0;
    for (int32_t i = 0; i < n; ++i) {
        edg_id_entry* rec = recs[i];
        if (rec == nullptr)
            continue;
        const intf_edge_row* row = nullptr;
        for (const intf_edge_row& r : intf_edge_rows)
            if (rec->srch1 == r.import || rec->srch1 == r.general) {
                row = &r;
                break;
            }
        if (row != nullptr && rec->srch1 == row->import) {
            remembered = true;
            mem_type = rec->srch1;
            mem_s2 = rec->srch2;
            mem_s3 = rec->srch3;
            mem_s4 = rec->srch4;
            prev_import = true;
            continue;
        }
        if (row != nullptr) {
            const int32_t type = row->import;
            int32_t s4 = rec->srch4;
            if (remembered && mem_type == type && mem_s2 == rec->srch2 && mem_s3 == rec->srch3) {
                s4 = (prev_import ? mem_s4 : last_given) + 1;
                answer = 1;
            }
            FeatureEdgehistOverwrite(idtab, rec, &type, nullptr, nullptr, &s4, nullptr);
            remembered = true;
            mem_type = rec->srch1;
            mem_s2 = rec->srch2;
            mem_s3 = rec->srch3;
            mem_s4 = rec->srch4;
            last_given = rec->srch4;
            prev_import = false;
            continue;
        }
        prev_import = false;
        if ((rec->srch1 == 286 && fix) || (rec->srch1 == 228 && !fix))
            continue;
        dbg_err_crash("convert_intf_edge_type", "Edge history type %d overwritten!",
                      static_cast<int>(rec->srch1));
        const int32_t fallback = INTF_EDGE_FALLBACK;
        FeatureEdgehistOverwrite(idtab, rec, &fallback, nullptr, nullptr, nullptr, nullptr);
    }
    return answer;
}

// ---- History handed in from outside

namespace {

constexpr int32_t G_HIST_GROWTH = 100;

g_hist_rec* g_hist_at(const void* array, int32_t i) {
    auto* slot = static_cast<g_hist_rec**>(har_access(array, i));
    return slot ? *slot : nullptr;
}

} // namespace

void* allocate_g_hist_array(void) {
    return har_alloc(static_cast<int32_t>(sizeof(g_hist_rec*)), G_HIST_GROWTH);
}

int add_to_g_hist_arr(void** array, int32_t id, int32_t obj_type, const int32_t key[5]) {
    if (array == nullptr || key == nullptr)
        return K_INVALID_INPUT;
    if (*array == nullptr)
        *array = allocate_g_hist_array();
    if (*array == nullptr)
        return K_INVALID_INPUT;
    auto* rec = static_cast<g_hist_rec*>(getmem(sizeof(g_hist_rec)));
    rec->id = id;
    rec->obj_type = obj_type;
    for (int j = 0; j < 5; ++j)
        rec->key[j] = key[j];
    if (har_append(*array, 1, &rec) == nullptr) {
        rlsmem(rec);
        return K_INVALID_INPUT;
    }
    return K_OK;
}

int32_t g_hist_array_size(const void* array) {
    return array ? har_total(array) : 0;
}

void release_g_hist_array(void** array) {
    if (array == nullptr || *array == nullptr)
        return;
    for (int32_t i = 0; i < har_total(*array); ++i)
        if (g_hist_rec* rec = g_hist_at(*array, i))
            rlsmem(rec);
    har_free(array);
}

int g_obj_hist_arr_to_feat(const void* array) {
    if (!id_context_has_table())
        return K_OK;
    fid_tab* idtab = cur_id_table();
    for (int32_t i = 0; i < g_hist_array_size(array); ++i) {
        const g_hist_rec* rec = g_hist_at(array, i);
        if (rec == nullptr)
            continue;
        const int32_t* k = rec->key;
        int32_t kind = IDHIST_MISC;
        if (rec->obj_type == OBJ_TYPE_SURFACE)
            kind = IDHIST_SURF;
        else if (rec->obj_type == OBJ_TYPE_EDGE)
            kind = IDHIST_EDGE;
        idhist_key* key = nullptr;
        int status = IdhistAlloc(kind, &key);
        if (status != K_OK)
            return status;
        if (kind == IDHIST_SURF)
            SurfhistSet(key, &k[0], &k[1], &k[2]);
        else if (kind == IDHIST_EDGE)
            EdgehistSet(key, &k[0], &k[1], &k[2], &k[3], &k[4]);
        else
            MischistSet(key, &k[0], &k[1], &k[2], &rec->obj_type);
        status = FeatureIdhistAdd(idtab, rec->id, key, kind, nullptr);
        IdhistFree(key);
        if (status != K_OK)
            return status;
    }
    return K_OK;
}

// ---- Miscellaneous records

void* alloc_misc_data_typed(int32_t misc_type, int32_t id, int32_t ent_type) {
    switch (misc_type) {
    case MISC_SEC_ENTITY:
    case MISC_SEC_ENTITY_NOKEY: {
        sec_entity* ent = nullptr;
        if (alloc_entity(ent_type, &ent) != K_OK || ent == nullptr)
            return nullptr;
        ent->id = id;
        return ent;
    }
    case MISC_QUILT: {
        auto* quilt = static_cast<quilt_record*>(getmem(sizeof(quilt_record)));
        quilt->quilt_id = id;
        quilt->data_type = OBJ_TYPE_QUILT;
        return quilt;
    }
    case MISC_FACET_REP: {
        auto* facets = static_cast<new_faceted_qlt*>(getmem(sizeof(new_faceted_qlt)));
        facets->id = id;
        facets->type = OBJ_TYPE_FACET;
        return facets;
    }
    case MISC_ANNOT_ELEM: {
        ae_obj* element = alloc_ae_obj();
        if (element)
            ae_obj_id_set(element, id);
        return element;
    }
    case MISC_TOOL_MOTION: {
        tool_motion* motion = alloc_tool_motion(OBJ_TYPE_FEATURE, -1);
        if (motion)
            motion->id = id;
        return motion;
    }
    default:
        return nullptr;
    }
}

void* alloc_misc_data(int32_t misc_type, int32_t id) {
    // Without an entity type the entity is a placeholder that its reader replaces or fills.
    return alloc_misc_data_typed(misc_type, id, SEC_ENT_DUMMY);
}

void release_misc_data(int32_t misc_type, void* record) {
    if (record == nullptr)
        return;
    switch (misc_type) {
    case MISC_SEC_ENTITY:
    case MISC_SEC_ENTITY_NOKEY:
        release_sec_entity(static_cast<sec_entity*>(record));
        return;
    case MISC_ANNOT_ELEM:
        free_ae_obj(static_cast<ae_obj*>(record));
        return;
    case MISC_TOOL_MOTION:
        release_tool_motion(static_cast<tool_motion*>(record));
        return;
    default:
        rlsmem(record);
        return;
    }
}

int match_p_misc(const void* record, int32_t misc_type, int32_t id, int32_t ent_class) {
    const char* routine = "match_p_misc";
    if (record == nullptr) {
        dbg_err_syserr(routine, "no record for misc id %d", id);
        return 0;
    }
    const auto* words = static_cast<const int32_t*>(record);
    switch (misc_type) {
    case MISC_SEC_ENTITY:
    case MISC_SEC_ENTITY_NOKEY: {
        const auto* ent = static_cast<const sec_entity*>(record);
        if (ent->db_type != SEC_ENT_DB_TYPE || get_sec_ent_id(ent) != id) {
            dbg_err_syserr(routine, "mismatched entity id: %d, %d",
                           ent->db_type == SEC_ENT_DB_TYPE ? get_sec_ent_id(ent) : -1, id);
            return 0;
        }
        const int32_t code = get_entity_type(ent);
        if (code != (ent_class & SEC_TYPE_CODE_MASK)) {
            dbg_err_syserr(routine, "mismatched entity type: %d, %d; entity id %d", code,
                           ent_class & SEC_TYPE_CODE_MASK, id);
            return 0;
        }
        return 1;
    }
    case MISC_QUILT:
        if (words[0] != id) {
            dbg_err_syserr(routine, "mismatched quilt id: %d, %d", words[0], id);
            return 0;
        }
        if (words[1] != OBJ_TYPE_QUILT) {
            dbg_err_syserr(routine, "invalid quilt data type: %d; quilt id %d", words[1], id);
            return 0;
        }
        return 1;
    case MISC_FACET_REP:
        if (words[0] != id || words[1] != OBJ_TYPE_FACET) {
            dbg_err_syserr(routine, "invalid facet data ; facet id %d", id);
            return 0;
        }
        return 1;
    case MISC_ANNOT_ELEM: {
        const auto* element = static_cast<const ae_obj*>(record);
        if (element->header.item.id != id || element->header.item.type != AE_RECORD_TYPE) {
            dbg_err_syserr(routine, "invalid annot elem data ; ae obj id %d", id);
            return 0;
        }
        return 1;
    }
    case MISC_TOOL_MOTION:
        if (words[0] != id || words[1] != OBJ_TYPE_TOOL_MOTION) {
            dbg_err_syserr(routine, "invalid tool motion data ; tool motion id %d", id);
            return 0;
        }
        return 1;
    default:
        dbg_err_crash(routine, "unknown misc_type");
        return 1;
    }
}
