#!/usr/bin/python3
"""Reference sequences for test_random.cxx: ROOT's TRandom3 draws computed from numpy's
own MT19937 (legacy seeding is the reference init_genrand, as TRandom3's) and ROOT's
documented algorithms for the distributions, written here independently of the C++.
Prints C++ initialisers; run with /usr/bin/python3 (numpy)."""
import math
import re
import sys

import numpy as np


class MT:
    def __init__(self, seed):
        self.rs = np.random.RandomState(seed)

    def rndm(self):
        while True:
            y = int(self.rs.randint(0, 2**32, dtype=np.uint64))
            if y:
                return y * 2.3283064365386963e-10


def gaus(r, mean=0.0, sigma=1.0):
    # Hoermann-Derflinger acceptance-complement ratio (ROOT's TRandom::Gaus).
    C1, C2, C3 = 1.448242853, 3.307147487, 1.46754004
    D1, D2, D3 = 1.036467755, 5.295844968, 3.631288474
    HM, ZM, HP, ZP = 0.483941449, 0.107981933, 4.132731354, 18.52161694
    PHLN, HM1, HP1, HZM, HZMP = 0.4515827053, 0.516058551, 3.132731354, 0.375959516, 0.591923442
    AS, BS, CS, B = 0.8853395638, 0.2452635696, 0.2770276848, 0.5029324303
    X0, YM, S, T = 0.4571828819, 0.187308492, 0.7270572718, 0.03895759111
    y = r.rndm()
    if y > HM1:
        return mean + sigma * (HP * y - HP1)
    if y < ZM:
        rn = ZP * y - 1
        return mean + sigma * ((1 + rn) if rn > 0 else (-1 + rn))
    if y < HM:
        rn = r.rndm()
        rn = rn - 1 + rn
        z = 2 - rn if rn > 0 else -2 - rn
        if (C1 - y) * (C3 + abs(z)) < C2:
            return mean + sigma * z
        x = rn * rn
        if (y + D1) * (D3 + x) < D2:
            return mean + sigma * rn
        if HZMP - y < math.exp(-(z * z + PHLN) / 2):
            return mean + sigma * z
        if y + HZM < math.exp(-(x + PHLN) / 2):
            return mean + sigma * rn
    while True:
        x = r.rndm()
        yy = YM * r.rndm()
        z = X0 - S * x - yy
        if z > 0:
            rn = 2 + yy / x
        else:
            x = 1 - x
            yy = YM - yy
            rn = -(2 + yy / x)
        if (yy - AS + x) * (CS + x) + BS < 0:
            return mean + sigma * rn
        if yy < x + T and rn * rn < 4 * (B - math.log(x)):
            return mean + sigma * rn


def poisson(r, mean):
    if mean <= 0:
        return 0
    if mean < 25:
        limit, prod, n = math.exp(-mean), 1.0, -1
        while True:
            n += 1
            prod *= r.rndm()
            if prod <= limit:
                return n
    sq, alxm = math.sqrt(2 * mean), math.log(mean)
    g = mean * alxm - math.lgamma(mean + 1)
    while True:
        while True:
            y = math.tan(math.pi * r.rndm())
            em = sq * y + mean
            if em >= 0:
                break
        em = math.floor(em)
        t = 0.9 * (1 + y * y) * math.exp(em * alxm - math.lgamma(em + 1) - g)
        if r.rndm() <= t:
            return int(em)


def landau_table():
    text = open(sys.argv[1]).read()
    body = "\n".join(l for l in text.splitlines() if not l.lstrip().startswith("//"))
    vals = [float(v) for v in re.split(r"[,\s]+", body) if v]
    assert len(vals) == 982
    return vals


def landau(r, f, mu=0.0, sigma=1.0):
    z = r.rndm()
    u = 1000 * z
    i = int(u)
    u -= i
    if 70 <= i < 800:
        q = f[i - 1] + u * (f[i] - f[i - 1])
    elif 7 <= i <= 980:
        q = f[i - 1] + u * (f[i] - f[i - 1] - 0.25 * (1 - u) * (f[i + 1] - f[i] - f[i - 1] + f[i - 2]))
    elif i < 7:
        v = math.log(z)
        u = 1 / v
        q = ((0.99858950 + (3.45213058E1 + 1.70854528E1 * u) * u) / (1 + (3.41760202E1 + 4.01244582 * u) * u)) * \
            (-math.log(-0.91893853 - v) - 1)
    else:
        u = 1 - z
        v = u * u
        if z <= 0.999:
            q = (1.00060006 + 2.63991156E2 * u + 4.37320068E3 * v) / ((1 + 2.57368075E2 * u + 3.41448018E3 * v) * u)
        else:
            q = (1.00001538 + 6.07514119E3 * u + 7.34266409E5 * v) / ((1 + 6.06511919E3 * u + 6.94021044E5 * v) * u)
    return mu + sigma * q


def emit(name, vals, fmt="%.17g"):
    print("const double %s[] = {%s};" % (name, ", ".join(fmt % v for v in vals)))


f = landau_table()
r = MT(4357); emit("kRndm4357", [r.rndm() for _ in range(10)])
r = MT(4357); [r.rndm() for _ in range(1000)]; emit("kRndm4357After1000", [r.rndm() for _ in range(3)])
r = MT(12345); emit("kUniform12345", [-2 + 5 * r.rndm() for _ in range(5)])
r = MT(4357); emit("kGaus4357", [gaus(r, 1.5, 2.0) for _ in range(2000)][-8:])
r = MT(4357); emit("kGausFirst4357", [gaus(r) for _ in range(8)])
r = MT(777); emit("kExp777", [-3.0 * math.log(r.rndm()) for _ in range(5)])
r = MT(777); emit("kPoisson3", [poisson(r, 3.2) for _ in range(12)], "%d")
r = MT(777); emit("kPoisson60", [poisson(r, 60.0) for _ in range(12)], "%d")
r = MT(99); emit("kInteger99", [int(10 * r.rndm()) for _ in range(12)], "%d")
r = MT(99); emit("kLandau99", [landau(r, f, 2.0, 0.5) for _ in range(300)][-8:])
r = MT(5); emit("kBinomial5", [sum(1 for _ in range(20) if r.rndm() <= 0.3) for _ in range(8)], "%d")
r = MT(5); emit("kBreitWigner5", [1.0 + 0.5 * 0.2 * math.tan((2 * r.rndm() - 1) * math.pi / 2) for _ in range(5)])
