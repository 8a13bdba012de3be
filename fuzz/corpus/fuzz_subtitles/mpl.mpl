d100,200,0,Za¿ó³æ gêœl¹ jaŸñ|drugi
250,300,0,Second, with comma
