#include <intersect/cntr_crv.h>

#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/spline.h>

namespace {

constexpr int32_t CNTR_PNT_DATA_GROWTH = 10;

int32_t cntr_spl_point_count(const spl_data* spl) {
    if (spl == nullptr || spl->dim <= 0)
        return 0;
    return xar_count(&spl->pnts) / spl->dim;
}

} // namespace

cntr_crv* cntr_crv_alloc(spl_data* spl) {
    auto* crv = static_cast<cntr_crv*>(getmem(sizeof(cntr_crv)));
    if (crv == nullptr)
        return nullptr;
    crv->spl = spl;
    crv->extra_check_flag = crv->extra_fine_step_flag = 0;
    crv->step_decr_flag = crv->allow_glob_sint = 0;
    crv->pnt_data = static_cast<void***>(getmem(sizeof(void**)));
    if (crv->pnt_data != nullptr)
        *crv->pnt_data = static_cast<void**>(
            xar_alloc(cntr_spl_point_count(spl), sizeof(void*), CNTR_PNT_DATA_GROWTH));
    return crv;
}

void cntr_crv_free(cntr_crv** holder) {
    if (holder == nullptr || *holder == nullptr)
        return;
    cntr_crv* crv = *holder;
    if (crv->pnt_data != nullptr) {
        void** records = *crv->pnt_data;
        const int32_t n = xar_count(crv->pnt_data);
        for (int32_t i = 0; i < n; ++i)
            if (records[i] != nullptr)
                rlsmem(records[i]);
        xar_free(crv->pnt_data);
        rlsmem(crv->pnt_data);
    }
    rlsmem(crv);
    *holder = nullptr;
}

spl_data* cntr_crv_get_spl(const cntr_crv* crv) {
    if (crv == nullptr) {
        dbg_err_crash("cntr_crv_get_spl", "NULL");
        return nullptr;
    }
    return crv->spl;
}

int get_extra_fine_step_flag(const cntr_crv* crv) {
    if (crv == nullptr) {
        dbg_err_crash("get_extra_fine_step_flag", "NULL");
        return 0;
    }
    return crv->extra_fine_step_flag;
}

void set_extra_check_flag(cntr_crv* crv, int value) {
    if (crv == nullptr) {
        dbg_err_crash("set_extra_check_flag", "NULL");
        return;
    }
    crv->extra_check_flag = value;
}

int get_step_decr_flag(const cntr_crv* crv) {
    if (crv == nullptr) {
        dbg_err_crash("get_step_decr_flag", "NULL");
        return 0;
    }
    return crv->step_decr_flag;
}

void set_step_decr_flag(cntr_crv* crv, int value) {
    if (crv == nullptr) {
        dbg_err_crash("set_step_decr_flag", "NULL");
        return;
    }
    crv->step_decr_flag = value;
}

int get_allow_glob_sint(const cntr_crv* crv) {
    if (crv == nullptr) {
        dbg_err_crash("get_allow_glob_sint", "NULL");
        return 0;
    }
    return crv->allow_glob_sint;
}

void set_allow_glob_sint(cntr_crv* crv, int value) {
    if (crv == nullptr) {
        dbg_err_crash("set_allow_glob_sint", "NULL");
        return;
    }
    crv->allow_glob_sint = value;
}
