#!/usr/bin/env python3
# rename_local.py FILE "HEAD TEXT" OLD NEW : renames a bare identifier inside one function's body.
import re,sys,os
sys.path.insert(0,os.path.dirname(__file__))
from cparse import mask, match
path, head, old, new = sys.argv[1:5]
s=open(path).read(); i=s.index(head); m=mask(s); b=m.index('{', i + len(head) - 1 if head.endswith('{') else i); e=match(m,b)
body=s[b:e+1]; mb=m[b:e+1]
out=[];last=0;n=0
for u in re.finditer(r'(?<![\w.:>])'+old+r'\b', mb):
    if u.start()>0 and mb[u.start()-1]=='-': continue
    out.append(body[last:u.start()]); out.append(new); last=u.end(); n+=1
out.append(body[last:]); s=s[:b]+''.join(out)+s[e+1:]; open(path,'w').write(s)
print(f"{path}: {n} renamed", file=sys.stderr)
