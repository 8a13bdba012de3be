d[10][25]Zażółć gęślą jaźń|/kursywa
[30][45]Second
