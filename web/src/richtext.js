// Builds a message's DOM from the lesson's rich text. The exporter has
// sanitised it already; this keeps to an allow-list once more and carries
// inline styles over through the CSSOM, which the page's Content Security
// Policy allows where style attributes in markup are refused.
'use strict';

const allowedTags = new Set(['p', 'div', 'span', 'br', 'b', 'strong', 'i', 'em', 'u', 's', 'sub', 'sup', 'font',
  'ul', 'ol', 'li', 'table', 'thead', 'tbody', 'tr', 'td', 'th', 'img', 'hr', 'h1', 'h2', 'h3', 'h4', 'pre', 'code']);
const allowedAttributes = new Set(['alt', 'width', 'height', 'colspan', 'rowspan', 'align', 'color', 'face', 'size', 'dir', 'lang']);

/** @param {string} url A picture may come from the package or a data: URL, nothing else. */
function isPackageUrl(url) {
  return /^data:image\//i.test(url) || !/^[a-z][a-z0-9+.-]*:|^\/\//i.test(url.trim());
}

/**
 * The message's nodes in `doc`, to append where it is shown.
 * @param {string} html
 * @param {Document} doc
 */
function buildMessage(html, doc) {
  // Style attributes are renamed before parsing: parsing them would be
  // reported as a breach of the page's policy even though they are not applied.
  const renamed = html.replace(/(<[a-z][^>]*?\s)style(\s*=)/gi, '$1data-pd-style$2');
  const parsed = new DOMParser().parseFromString(renamed, 'text/html');
  const out = doc.createDocumentFragment();
  /**
   * @param {Node} from
   * @param {Node} to
   */
  const copy = (from, to) => {
    for (const node of Array.from(from.childNodes)) {
      if (node.nodeType === Node.TEXT_NODE) {
        to.appendChild(doc.createTextNode(node.textContent ?? ''));
        continue;
      }
      if (!(node instanceof Element)) continue;
      const tag = node.localName;
      if (!allowedTags.has(tag)) {
        // Unknown wrappers keep their text; scripts and styles lose theirs.
        if (!['script', 'style', 'iframe', 'object', 'embed', 'template', 'svg', 'math'].includes(tag)) copy(node, to);
        continue;
      }
      const el = doc.createElement(tag);
      for (const attr of Array.from(node.attributes)) {
        if (allowedAttributes.has(attr.name)) el.setAttribute(attr.name, attr.value);
      }
      const style = node.getAttribute('data-pd-style');
      if (style) el.style.cssText = style;
      if (tag === 'img') {
        const src = node.getAttribute('src') ?? '';
        if (isPackageUrl(src)) el.setAttribute('src', src);
        if (!el.hasAttribute('alt')) el.setAttribute('alt', '');
      }
      copy(node, el);
      to.appendChild(el);
    }
  };
  copy(parsed.body, out);
  return out;
}
