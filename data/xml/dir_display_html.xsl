<?xml version="1.0" encoding="UTF-8"?>
<!--
  Directory display as an HTML page: one table whose columns are the chosen file properties.
  Each folder has a row of its own with its properties, indented by its depth, followed by the
  rows of its files and then by its sub-folders. Sizes and counts are right-aligned. One row a
  line.

  The program passes the headings as two parameters, each name followed by "|": the chosen
  folder properties and the chosen file properties (empty when there are none), as the window
  shows them.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" doctype-system="about:legacy-compat" indent="no"/>

  <xsl:param name="folder-headings" select="''"/>
  <xsl:param name="file-headings" select="''"/>

  <xsl:variable name="numeric" select="' size file_quantity subfolder_quantity attributes '"/>
  <xsl:variable name="columns"
      select="string-length($file-headings) - string-length(translate($file-headings, '|', ''))"/>
  <xsl:variable name="span">
    <xsl:choose>
      <xsl:when test="$columns &gt; 0"><xsl:value-of select="$columns"/></xsl:when>
      <xsl:otherwise>1</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template match="/">
    <html lang="en">
      <xsl:text>&#10;</xsl:text>
      <head>
        <xsl:text>&#10;</xsl:text>
        <meta http-equiv="Content-Type" content="text/html; charset=utf-8"/>
        <xsl:text>&#10;</xsl:text>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <xsl:text>&#10;</xsl:text>
        <title>Directory Display - <xsl:value-of select="directory_display/@path"/></title>
        <xsl:text>&#10;</xsl:text>
        <style>
body { font-family: system-ui, "DejaVu Sans", sans-serif; font-size: 14px; color: #1d2330; margin: 1.5em 2em; }
h1 { font-size: 1.4em; margin: 0 0 0.2em; }
p.path, p.summary { color: #5a6375; margin: 0 0 1em; }
p.summary { margin-top: 1em; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 0.25em 0.6em; text-align: left; vertical-align: top; border-bottom: 1px solid #e3e6ec; }
td { word-break: break-word; }
thead th { position: sticky; top: 0; background: #2f4a7a; color: #fff; font-weight: 600; white-space: nowrap; }
tr.folder th { background: #e8eef8; color: #1f3356; font-weight: normal; border-top: 1px solid #b9c7e0; }
tr.folder .label { font-weight: 600; margin-right: 0.35em; }
tr.folder .property { margin-right: 1.6em; display: inline-block; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
thead th.n { text-align: right; }
</style>
        <xsl:text>&#10;</xsl:text>
      </head>
      <xsl:text>&#10;</xsl:text>
      <body>
        <xsl:text>&#10;</xsl:text>
        <h1>Directory Display</h1>
        <xsl:text>&#10;</xsl:text>
        <p class="path"><xsl:value-of select="directory_display/@path"/></p>
        <xsl:text>&#10;</xsl:text>
        <table>
          <xsl:text>&#10;</xsl:text>
          <xsl:if test="$columns &gt; 0">
            <thead>
              <tr>
                <xsl:call-template name="heading-cells">
                  <xsl:with-param name="list" select="$file-headings"/>
                </xsl:call-template>
              </tr>
            </thead>
            <xsl:text>&#10;</xsl:text>
          </xsl:if>
          <tbody>
            <xsl:text>&#10;</xsl:text>
            <xsl:apply-templates select="directory_display/folder"/>
          </tbody>
          <xsl:text>&#10;</xsl:text>
        </table>
        <xsl:text>&#10;</xsl:text>
        <p class="summary">
          <xsl:call-template name="count">
            <xsl:with-param name="number" select="count(//folder)"/>
            <xsl:with-param name="noun" select="'folder'"/>
          </xsl:call-template>
          <xsl:text>, </xsl:text>
          <xsl:call-template name="count">
            <xsl:with-param name="number" select="count(//file)"/>
            <xsl:with-param name="noun" select="'file'"/>
          </xsl:call-template>
        </p>
        <xsl:text>&#10;</xsl:text>
      </body>
      <xsl:text>&#10;</xsl:text>
    </html>
  </xsl:template>

  <xsl:template match="folder">
    <xsl:if test="@*">
      <tr class="folder">
        <th colspan="{$span}" style="padding-left: calc({count(ancestor::folder)} * 1.5em + 0.6em)">
          <xsl:for-each select="@*">
            <span class="property">
              <span class="label">
                <xsl:call-template name="nth">
                  <xsl:with-param name="list" select="$folder-headings"/>
                  <xsl:with-param name="n" select="position()"/>
                </xsl:call-template>
              </span>
              <xsl:value-of select="."/>
            </span>
          </xsl:for-each>
        </th>
      </tr>
      <xsl:text>&#10;</xsl:text>
    </xsl:if>
    <xsl:apply-templates select="file"/>
    <xsl:apply-templates select="folder"/>
  </xsl:template>

  <xsl:template match="file">
    <tr>
      <xsl:for-each select="@*">
        <td>
          <xsl:if test="contains($numeric, concat(' ', name(), ' '))">
            <xsl:attribute name="class">n</xsl:attribute>
          </xsl:if>
          <xsl:value-of select="."/>
        </td>
      </xsl:for-each>
    </tr>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>

  <!-- A heading of a size or a count (its name in the document, for a name in ASCII) goes on the
       right, over its column. -->
  <xsl:template name="heading-cells">
    <xsl:param name="list"/>
    <xsl:if test="$list != ''">
      <xsl:variable name="heading" select="substring-before($list, '|')"/>
      <th scope="col">
        <xsl:if test="contains($numeric, concat(' ', translate($heading,
            ' ABCDEFGHIJKLMNOPQRSTUVWXYZ', '_abcdefghijklmnopqrstuvwxyz'), ' '))">
          <xsl:attribute name="class">n</xsl:attribute>
        </xsl:if>
        <xsl:value-of select="$heading"/>
      </th>
      <xsl:call-template name="heading-cells">
        <xsl:with-param name="list" select="substring-after($list, '|')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- The n-th name of a list (from 1). -->
  <xsl:template name="nth">
    <xsl:param name="list"/>
    <xsl:param name="n"/>
    <xsl:choose>
      <xsl:when test="$n &lt;= 1"><xsl:value-of select="substring-before($list, '|')"/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="nth">
          <xsl:with-param name="list" select="substring-after($list, '|')"/>
          <xsl:with-param name="n" select="$n - 1"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "1 folder", "2 folders". -->
  <xsl:template name="count">
    <xsl:param name="number"/>
    <xsl:param name="noun"/>
    <xsl:value-of select="$number"/>
    <xsl:text> </xsl:text>
    <xsl:value-of select="$noun"/>
    <xsl:if test="$number != 1">
      <xsl:text>s</xsl:text>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
